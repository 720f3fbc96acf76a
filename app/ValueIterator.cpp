/*
 * Addresses a configuration element by array and index, paired with the converter node that
 * translates between its value and text. Descending to a child looks up the array and the
 * converter node under the same name, which keeps the two trees in step. Both are raw pointers, so
 * the array and the converter node must outlive the iterator.
 */
#include "app/ValueIterator.h"

#include "app/ChildIterator.h"
#include "app/ConfigException.h"

ValueIterator::ValueIterator(const std::string& name, Configuration::Array* elements,
                             std::size_t index, Configuration::ConverterNode* converter)
    : name_(name)
    , elements_(elements)
    , index_(index)
    , converter_(converter)
{
}

bool ValueIterator::operator==(const ValueIterator& other) const
{
    // Name and converter take no part: the same array and index already mean the same element.
    return elements_ == other.elements_ && index_ == other.index_;
}

bool ValueIterator::operator!=(const ValueIterator& other) const
{
    return !(*this == other);
}

ValueIterator& ValueIterator::operator++()
{
    // No bound is checked; an iterator moved past the last element may be compared but not
    // dereferenced.
    ++index_;
    return *this;
}

const std::string& ValueIterator::name() const
{
    return name_;
}

Configuration::Node& ValueIterator::node() const
{
    // The element is looked up by index on every call, so the array may reallocate as it grows.
    return *(*elements_)[index_];
}

ChildIterator ValueIterator::childrenBegin() const
{
    return ChildIterator(node().children.begin(), converter_);
}

ChildIterator ValueIterator::childrenEnd() const
{
    return ChildIterator(node().children.end(), converter_);
}

bool ValueIterator::hasValue() const
{
    return !node().value.empty();
}

bool ValueIterator::hasConverter() const
{
    return converter_->converter != nullptr;
}

std::string ValueIterator::getString() const
{
    // An empty result can also mean that no converter is known; hasConverter tells the cases
    // apart.
    if (!converter_->converter)
        return std::string();
    return converter_->converter->toString(node().value);
}

void ValueIterator::setTempString(const std::string& text)
{
    if (!converter_->converter)
        throw ConfigException("ValueIterator " + name_ + ": setString() called before type is known.");
    // Only pending changes, so getString and hasValue still report the old value.
    node().pending = converter_->converter->fromString(text);
}

unsigned int ValueIterator::childSize(const std::string& name)
{
    return static_cast<unsigned int>(node().children[name].size());
}

ValueIterator ValueIterator::appendChild(const std::string& name)
{
    Configuration::Array& elements = node().children[name];
    elements.emplace_back(new Configuration::Node);
    return ValueIterator(name, &elements, elements.size() - 1, &converter_->child(name));
}

ValueIterator ValueIterator::child(const std::string& name, unsigned int k)
{
    Configuration::Array& elements = node().children[name];
    if (k >= elements.size())
        throw ConfigException("Configuration array access out of bounds.");
    return ValueIterator(name, &elements, k, &converter_->child(name));
}
