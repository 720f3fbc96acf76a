/*
 * Keeps settings in a tree of nodes beside a parallel tree of converters, and walks both with one
 * shared cursor. child() and index() move the cursor and return the object, so calls chain; calls
 * such as size(), clear() and begin() act where it stands and then put it back on the root.
 * Converters belong to key paths, not elements, so types and the file-only and numbered marks
 * outlast the elements. Loading works on a copy of the tree that shares these converters, and
 * swapTree() exchanges it for the live one; commit() and rollback() then settle values against
 * pending values.
 */
#include "app/Configuration.h"

#include "app/ValueIterator.h"

#include <boost/lexical_cast.hpp>

#include <cctype>
#include <limits>

namespace {

const char* const OUT_OF_BOUNDS = "Configuration array access out of bounds.";

// Integers in configuration text are an optional sign and decimal digits, nothing else, and
// must fit the target: "-1" is not read as a huge unsigned value, blanks are not skipped.
// On success pos is past the last digit.
bool readInteger(const std::string& text, std::size_t& pos, long long low, long long high,
                 long long& result)
{
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t firstDigit = pos;
    unsigned long long magnitude = 0;
    // One above high, so that the magnitude of the lowest int, 2147483648, gets through; a
    // positive 2147483648 is refused by the range check at the end.
    const unsigned long long limit = static_cast<unsigned long long>(high) + 1;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        magnitude = magnitude * 10 + static_cast<unsigned long long>(text[pos] - '0');
        // Checked after each digit, so the magnitude stays near the limit and cannot overflow
        // however long the text is.
        if (magnitude > limit)
            return false;
        ++pos;
    }
    // An empty text or a lone sign has no digits and is refused.
    if (pos == firstDigit)
        return false;
    const long long value = negative ? -static_cast<long long>(magnitude)
                                     : static_cast<long long>(magnitude);
    if (value < low || value > high)
        return false;
    result = value;
    return true;
}

long long readWholeInteger(const std::string& text, long long low, long long high)
{
    std::size_t pos = 0;
    long long value = 0;
    // Digits must reach the end of the text: "12x" stops at position 2 of 3 and is refused.
    if (!readInteger(text, pos, low, high, value) || pos != text.size())
        throw boost::bad_lexical_cast();
    return value;
}

void copyPendingOverValue(Configuration::Array& array)
{
    for (auto& node : array) {
        // setValue() fills both copies, so a key without a newer pending value keeps its value
        // here.
        node->value = node->pending;
        for (auto& child : node->children)
            copyPendingOverValue(child.second);
    }
}

void copyValueOverPending(Configuration::Array& array)
{
    for (auto& node : array) {
        node->pending = node->value;
        for (auto& child : node->children)
            copyValueOverPending(child.second);
    }
}

// A file-only key loses its elements, so that it holds only those the loaded file gives it.
void dropFileOnlyKeys(Configuration::Array& array, const Configuration::ConverterNode& converter)
{
    for (auto& node : array) {
        for (auto& child : node->children) {
            // find() leaves the converter tree unchanged. A key path without a converter node has
            // no marks at or below it, so its subtree is kept whole.
            const auto it = converter.children.find(child.first);
            if (it == converter.children.end())
                continue;
            if (it->second->fileOnly)
                child.second.clear();
            else
                dropFileOnlyKeys(child.second, *it->second);
        }
    }
}

Configuration::Array copyArray(const Configuration::Array& array)
{
    Configuration::Array copy;
    copy.reserve(array.size());
    for (const auto& node : array) {
        // The arrays own their nodes through unique_ptr, so a copy needs a new node for each
        // element, down through the children.
        std::unique_ptr<Configuration::Node> nodeCopy(new Configuration::Node);
        nodeCopy->value = node->value;
        nodeCopy->pending = node->pending;
        for (const auto& child : node->children)
            nodeCopy->children.emplace(child.first, copyArray(child.second));
        copy.push_back(std::move(nodeCopy));
    }
    return copy;
}

// The first key under the elements that holds more than one element and is no list of the
// program's; path is the elements' own path.
std::string repeatedKeyIn(const Configuration::Array& array, const Configuration::ConverterNode* converter,
                          const std::string& path, bool numbered)
{
    for (std::size_t i = 0; i < array.size(); ++i) {
        const std::string element = numbered ? path + "[" + std::to_string(i) + "]" : path;
        for (const auto& child : array[i]->children) {
            // Stays null for a key path the converter tree does not know; such a key counts as no
            // list, and so does everything below it.
            const Configuration::ConverterNode* childConverter = nullptr;
            if (converter) {
                const auto it = converter->children.find(child.first);
                if (it != converter->children.end())
                    childConverter = it->second.get();
            }
            const bool list = childConverter && childConverter->numbered;
            // The root is passed an empty path, so top-level keys get no leading slash. Below a
            // list the index is included: element 0 of "cpuSettings/pstateTable" gives
            // "cpuSettings/pstateTable[0]/pstate".
            const std::string childPath = element.empty() ? child.first : element + "/" + child.first;
            // The key itself is tested before its descendants, so the outermost repeated key on a
            // branch is the one reported.
            if (child.second.size() > 1 && !list)
                return childPath;
            const std::string repeated = repeatedKeyIn(child.second, childConverter, childPath, list);
            if (!repeated.empty())
                return repeated;
        }
    }
    return std::string();
}

} // namespace

// ---- text forms ----

std::string Configuration::textOf(bool value)
{
    return value ? "1" : "0";
}

std::string Configuration::textOf(int value)
{
    return std::to_string(value);
}

std::string Configuration::textOf(unsigned int value)
{
    return std::to_string(value);
}

std::string Configuration::textOf(const std::string& value)
{
    return value;
}

std::string Configuration::textOf(const QColor& value)
{
    return std::to_string(value.red()) + "," + std::to_string(value.green()) + ","
           + std::to_string(value.blue()) + "," + std::to_string(value.alpha());
}

void Configuration::read(const std::string& text, bool& value)
{
    if (text != "1" && text != "0")
        throw boost::bad_lexical_cast();
    value = text == "1";
}

void Configuration::read(const std::string& text, int& value)
{
    value = static_cast<int>(readWholeInteger(text, std::numeric_limits<int>::min(),
                                              std::numeric_limits<int>::max()));
}

void Configuration::read(const std::string& text, unsigned int& value)
{
    // The largest unsigned int fits a long long, so the signed reader serves here too, and "-1"
    // falls below the lower bound 0.
    value = static_cast<unsigned int>(
        readWholeInteger(text, 0, std::numeric_limits<unsigned int>::max()));
}

void Configuration::read(const std::string& text, std::string& value)
{
    value = text;
}

// Red, green, blue and alpha, each of the first three followed by one separator of any kind.
void Configuration::read(const std::string& text, QColor& value)
{
    const int componentCount = 4;
    long long components[componentCount] = {};
    std::size_t pos = 0;
    for (int i = 0; i < componentCount; ++i) {
        if (!readInteger(text, pos, 0, 255, components[i]))
            throw boost::bad_lexical_cast();
        if (i + 1 < componentCount) {
            if (pos >= text.size())
                throw boost::bad_lexical_cast();
            // Skips exactly one character, whatever it is: "1,2,3,4" is read, but in "1, 2,3,4"
            // the blank after the comma stops the next number and the text is refused.
            ++pos;
        }
    }
    if (pos != text.size())
        throw boost::bad_lexical_cast();
    value = QColor(static_cast<int>(components[0]), static_cast<int>(components[1]),
                   static_cast<int>(components[2]), static_cast<int>(components[3]));
}

// ---- tree ----

Configuration::ConverterNode& Configuration::ConverterNode::child(const std::string& name)
{
    // The nodes are held by pointer, so a returned reference stays valid when more names are
    // added.
    std::unique_ptr<ConverterNode>& node = children[name];
    if (!node)
        node.reset(new ConverterNode);
    return *node;
}

Configuration::Configuration()
{
    // The root array needs its one node before resetCursor() takes the front element.
    root_.emplace_back(new Node);
    resetCursor();
}

Configuration& Configuration::instance()
{
    // Lives until the process ends: objects destroyed at exit may still write their keys.
    static Configuration* const theInstance = new Configuration;
    return *theInstance;
}

void Configuration::resetForTesting()
{
    Configuration& config = instance();
    config.rootName_.clear();
    config.root_.clear();
    config.root_.emplace_back(new Node);
    config.rootConverter_.converter.reset();
    config.rootConverter_.children.clear();
    config.resetCursor();
}

void Configuration::resetCursor()
{
    current_ = root_.front().get();
    currentConverter_ = &rootConverter_;
    position_ = &root_;
    positionName_.clear();
}

bool Configuration::onRoot() const
{
    return position_ == &root_;
}

Configuration& Configuration::child(const std::string& name)
{
    // Walking to an unknown key creates it with one empty element, even when the chain only reads.
    // size() right after child() is therefore at least 1.
    Array& elements = current_->children[name];
    if (elements.empty())
        elements.emplace_back(new Node);
    position_ = &elements;
    positionName_ = name;
    current_ = elements.front().get();
    // The converter cursor moves in step with the node cursor, but by name alone, so all elements
    // of a key share one converter node.
    currentConverter_ = &currentConverter_->child(name);
    return *this;
}

Configuration& Configuration::index(unsigned int n)
{
    // The root array always holds the one root node.
    if (n > position_->size() || (onRoot() && n > 0))
        throw ConfigException(OUT_OF_BOUNDS);
    // Set once the bounds check has passed, and even for index 0; firstRepeatedKey() then accepts
    // several elements under this key path.
    if (!onRoot())
        currentConverter_->numbered = true;
    // A list grows by one element at a time: with two elements, index(2) appends the third and
    // index(3) throws.
    if (n == position_->size())
        position_->emplace_back(new Node);
    current_ = (*position_)[n].get();
    return *this;
}

Configuration& Configuration::indexById(unsigned int n)
{
    if (!onRoot()) {
        // With one element present, indexById(3) adds elements 1 and 2 here, and index(3) appends
        // element 3. On the root nothing is added, and index() refuses any n above 0.
        while (position_->size() < n)
            position_->emplace_back(new Node);
    }
    return index(n);
}

void Configuration::setTempString(const std::string& text)
{
    // The converter is installed by the first setValue() or setTempValue() on the key path, so one
    // of them must run before text can be parsed.
    if (!currentConverter_->converter)
        throw ConfigException("setTempString() called before type is known.");
    // Only the pending value changes, and reads see it after commit(). Unreadable text throws
    // before the assignment, so the old pending value stays.
    current_->pending = currentConverter_->converter->fromString(text);
    resetCursor();
}

unsigned int Configuration::size()
{
    const unsigned int count = static_cast<unsigned int>(position_->size());
    resetCursor();
    return count;
}

void Configuration::clear()
{
    // The root keeps its node, which the cursor relies on. For other keys the current node is
    // destroyed here, so the cursor must be reset afterwards.
    if (!onRoot())
        position_->clear();
    resetCursor();
}

void Configuration::setFileOnly()
{
    if (!onRoot())
        currentConverter_->fileOnly = true;
    resetCursor();
}

ValueIterator Configuration::begin()
{
    // Built before the reset, because its arguments are read from the cursor.
    ValueIterator first(onRoot() ? rootName_ : positionName_, position_, 0, currentConverter_);
    resetCursor();
    return first;
}

ValueIterator Configuration::end()
{
    ValueIterator last(onRoot() ? rootName_ : positionName_, position_, position_->size(),
                       currentConverter_);
    resetCursor();
    return last;
}

void Configuration::commit()
{
    copyPendingOverValue(root_);
    resetCursor();
}

void Configuration::rollback()
{
    copyValueOverPending(root_);
    resetCursor();
}

void Configuration::setRootName(const std::string& name)
{
    rootName_ = name;
}

const std::string& Configuration::rootName() const
{
    return rootName_;
}

ValueIterator Configuration::rootIterator()
{
    return ValueIterator(rootName_, &root_, 0, &rootConverter_);
}

std::string Configuration::firstRepeatedKey() const
{
    return repeatedKeyIn(root_, &rootConverter_, std::string(), false);
}

Configuration::Array Configuration::copyTree() const
{
    return copyArray(root_);
}

Configuration::Array Configuration::copyTreeForLoad() const
{
    Array tree = copyArray(root_);
    // Needs the live converter tree, since the file-only marks are kept there and not in the
    // copied nodes.
    dropFileOnlyKeys(tree, rootConverter_);
    return tree;
}

ValueIterator Configuration::rootIterator(Array& tree)
{
    // The given tree is walked with the live converters, so its text is read with the types the
    // program has already set.
    return ValueIterator(rootName_, &tree, 0, &rootConverter_);
}

void Configuration::swapTree(Array& tree)
{
    // The cursor and index() count on exactly one root node, so a tree of any other size is
    // refused before anything changes.
    if (tree.size() != 1)
        throw ConfigException(OUT_OF_BOUNDS);
    // The caller is left owning the former tree. The cursor still points into it until the reset.
    root_.swap(tree);
    resetCursor();
}
