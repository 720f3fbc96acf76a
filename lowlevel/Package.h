#ifndef LOWLEVEL_PACKAGE_H
#define LOWLEVEL_PACKAGE_H

#include <vector>

class Node;

// One processor package.
class Package
{
public:
    Package();

    int id;
    std::vector<Node*> nodes; // sorted by internal node number

    static bool lessById(const Package* a, const Package* b);
};

#endif
