#ifndef LOWLEVEL_COMPUTEUNIT_H
#define LOWLEVEL_COMPUTEUNIT_H

#include <vector>

class CPU;
class Node;

// A compute unit: one or two CPUs sharing a unit (Cadi, Mure).
class ComputeUnit
{
public:
    ComputeUnit();

    int id;                 // across the whole machine, from 0, in order of creation
    int index;              // within its node, from 0
    std::vector<CPU*> cpus; // in order of assignment
    Node* node;
};

#endif
