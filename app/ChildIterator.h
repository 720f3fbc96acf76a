#pragma once

#include "app/Configuration.h"

#include <map>
#include <string>

class ValueIterator;

// One child key of an element of the configuration tree, in name order.
class ChildIterator
{
public:
    using Children = std::map<std::string, Configuration::Array>;

    // parentConverter is the converter node of the element that holds the children.
    ChildIterator(Children::iterator position, Configuration::ConverterNode* parentConverter);

    bool operator==(const ChildIterator& other) const;
    bool operator!=(const ChildIterator& other) const;
    ChildIterator& operator++();

    const std::string& name() const;
    ValueIterator valuesBegin() const;
    ValueIterator valuesEnd() const;

private:
    Children::iterator position_;
    Configuration::ConverterNode* parentConverter_;
};
