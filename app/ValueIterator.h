#pragma once

#include "app/Configuration.h"

#include <cstddef>
#include <string>

class ChildIterator;

// One element of one key of the configuration tree, with the key's name and the converter
// of its key path. Never touches the tree's cursor. Stays valid while elements are appended
// to the key.
class ValueIterator
{
public:
    ValueIterator(const std::string& name, Configuration::Array* elements, std::size_t index,
                  Configuration::ConverterNode* converter);

    bool operator==(const ValueIterator& other) const;
    bool operator!=(const ValueIterator& other) const;
    ValueIterator& operator++();

    const std::string& name() const;

    ChildIterator childrenBegin() const;
    ChildIterator childrenEnd() const;

    bool hasValue() const;
    bool hasConverter() const;
    std::string getString() const;
    void setTempString(const std::string& text);

    unsigned int childSize(const std::string& name);
    ValueIterator appendChild(const std::string& name);
    ValueIterator child(const std::string& name, unsigned int k);

private:
    Configuration::Node& node() const;

    std::string name_;
    Configuration::Array* elements_;
    std::size_t index_;
    Configuration::ConverterNode* converter_;
};

#include "app/ChildIterator.h"
