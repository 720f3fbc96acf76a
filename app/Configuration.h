#pragma once

#include "app/ConfigException.h"

#include <QColor>
#include <boost/any.hpp>

#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class ValueIterator;
class ChildIterator;

// The process-wide tree of settings. Keys hold arrays of elements; each element holds a
// committed value (what reads return) and a pending value (what a file load or the
// sync-mode choice fills before a commit or rollback). Callers walk to a key with a chain
// such as instance().child(ConfigKeys::GENERAL).child(ConfigKeys::LOG_FILE).getValue<std::string>()
// (the key names are those of app/ConfigKeys.h); the call that ends the chain puts the cursor
// back on the root. Used on the GUI thread only.
class Configuration
{
public:
    struct Node;
    // The elements of one key, element 0 first.
    using Array = std::vector<std::unique_ptr<Node>>;

    struct Node
    {
        std::map<std::string, Array> children;
        boost::any value;
        boost::any pending;
    };

    class StringConverter
    {
    public:
        virtual ~StringConverter() = default;
        virtual std::string toString(const boost::any& value) const = 0;
        virtual boost::any fromString(const std::string& text) const = 0;
    };

    // Defined for bool, int, unsigned int, std::string and QColor only.
    template <typename T>
    class ConcreteConverter : public StringConverter
    {
    public:
        std::string toString(const boost::any& value) const override;
        boost::any fromString(const std::string& text) const override;
    };

    // One per key path (array indexes ignored): every element of a key shares its type.
    struct ConverterNode
    {
        std::unique_ptr<StringConverter> converter;
        // Elements of this key path come from a configuration file alone (setFileOnly).
        bool fileOnly = false;
        // The program numbers the elements of this key path (index): it holds a list, such as
        // one table per CPU. Every other key holds one element.
        bool numbered = false;
        std::map<std::string, std::unique_ptr<ConverterNode>> children;

        ConverterNode& child(const std::string& name);
    };

    static Configuration& instance();
    // Tests only: forget every key, type and the root name, as if the program had just started.
    static void resetForTesting();

    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    Configuration& child(const std::string& name);
    Configuration& index(unsigned int n);
    // index(n) in an array numbered by an id that may skip a number (the node ids of a run
    // without one of the nodes): the elements before n that do not exist yet are made empty,
    // so that every id keeps its place.
    Configuration& indexById(unsigned int n);

    template <typename T>
    T getValue();
    template <typename T>
    void setValue(const T& value);
    template <typename T>
    void setTempValue(const T& value);
    void setTempString(const std::string& text);

    unsigned int size();
    void clear();
    // Marks the key path the chain ends on as one whose elements only a configuration file may
    // give: a file load starts from a tree in which the key has no elements, so it holds those
    // of the loaded file alone, and nothing from before. Resets the cursor.
    void setFileOnly();
    ValueIterator begin();
    ValueIterator end();

    void commit();
    void rollback();

    void setRootName(const std::string& name);
    const std::string& rootName() const;
    ValueIterator rootIterator();
    // The path of the first key that holds more than one element where the program keeps one
    // ("cpuSettings/pstateTable[0]/pstate[2]/DID"); empty when there is none.
    std::string firstRepeatedKey() const;

    // The file loader reads into a copy and swaps it in only when the whole file was accepted,
    // so a refused file leaves the tree exactly as it was.
    Array copyTree() const;
    // The copy a file is read into: copyTree without the elements of file-only key paths.
    Array copyTreeForLoad() const;
    ValueIterator rootIterator(Array& tree);
    void swapTree(Array& tree);

private:
    Configuration();

    template <typename T>
    void installConverter();

    static std::string textOf(bool value);
    static std::string textOf(int value);
    static std::string textOf(unsigned int value);
    static std::string textOf(const std::string& value);
    static std::string textOf(const QColor& value);
    static void read(const std::string& text, bool& value);
    static void read(const std::string& text, int& value);
    static void read(const std::string& text, unsigned int& value);
    static void read(const std::string& text, std::string& value);
    static void read(const std::string& text, QColor& value);
    void resetCursor();
    bool onRoot() const;

    std::string rootName_;
    Array root_;
    ConverterNode rootConverter_;

    Node* current_ = nullptr;
    ConverterNode* currentConverter_ = nullptr;
    Array* position_ = nullptr;
    std::string positionName_;
};

// A value of another type fails with boost::bad_any_cast, unreadable text with
// boost::bad_lexical_cast.
template <typename T>
std::string Configuration::ConcreteConverter<T>::toString(const boost::any& value) const
{
    return textOf(boost::any_cast<T>(value));
}

template <typename T>
boost::any Configuration::ConcreteConverter<T>::fromString(const std::string& text) const
{
    T value{};
    read(text, value);
    return value;
}

template <typename T>
void Configuration::installConverter()
{
    static_assert(std::is_same<T, bool>::value || std::is_same<T, int>::value
                      || std::is_same<T, unsigned int>::value || std::is_same<T, std::string>::value
                      || std::is_same<T, QColor>::value,
                  "configuration values are bool, int, unsigned int, std::string or QColor");
    if (!currentConverter_->converter)
        currentConverter_->converter.reset(new ConcreteConverter<T>());
}

template <typename T>
T Configuration::getValue()
{
    if (current_->value.empty())
        throw ConfigException("getValue() called before a value has been set.", positionName_);
    T result = boost::any_cast<T>(current_->value);
    resetCursor();
    return result;
}

template <typename T>
void Configuration::setValue(const T& value)
{
    installConverter<T>();
    current_->value = value;
    current_->pending = value;
    resetCursor();
}

template <typename T>
void Configuration::setTempValue(const T& value)
{
    installConverter<T>();
    current_->pending = value;
    resetCursor();
}

#include "app/ValueIterator.h"
