/*
 * Steps through the child keys of one element in map order and hands out iterators over the values
 * of the key it stands on.
 */
#include "app/ChildIterator.h"

#include "app/ValueIterator.h"

ChildIterator::ChildIterator(Children::iterator position,
                             Configuration::ConverterNode* parentConverter)
    : position_(position)
    , parentConverter_(parentConverter)
{
}

bool ChildIterator::operator==(const ChildIterator& other) const
{
    return position_ == other.position_;
}

bool ChildIterator::operator!=(const ChildIterator& other) const
{
    return !(*this == other);
}

ChildIterator& ChildIterator::operator++()
{
    ++position_;
    return *this;
}

const std::string& ChildIterator::name() const
{
    return position_->first;
}

ValueIterator ChildIterator::valuesBegin() const
{
    // child() creates the converter node if this key path has none, so the value iterator gets one
    // even for a key first met here.
    return ValueIterator(position_->first, &position_->second, 0,
                         &parentConverter_->child(position_->first));
}

ValueIterator ChildIterator::valuesEnd() const
{
    return ValueIterator(position_->first, &position_->second, position_->second.size(),
                         &parentConverter_->child(position_->first));
}
