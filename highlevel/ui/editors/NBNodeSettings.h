#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBNODESETTINGS_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBNODESETTINGS_H

#include <cstdint>
#include <string>
#include <vector>

// The per-node keys of the NB pages: NodeSetting/Node<n>/<key> and, per NB P-state at
// position i of the node's table, NodeSetting/Node<n>/NBData<i>/<key>; every value an
// unsigned int.
//
// The key of a field whose register could not be read holds no value (`clearNode`,
// `clearState`): a file saved meanwhile carries none for it, and a load (`takeNode`,
// `takeState`) leaves that field as the register holds it. Such a key still has its type, so
// that a file carrying it loads.
namespace nbkeys {

unsigned readNode(int node, const char* key);
void writeNode(int node, const char* key, unsigned value);
void clearNode(int node, const char* key);
unsigned readState(int node, int position, const char* key);
void writeState(int node, int position, const char* key, unsigned value);
void clearState(int node, int position, const char* key);
// The position holds no key, but each of the named keys has its type, so that a file with a
// longer table loads.
void clearPosition(int node, int position, const std::vector<const char*>& keys);

// The key's value; false, with a debug line, when the key is absent or holds no value.
bool takeNode(int node, const char* key, unsigned& value);
bool takeState(int node, int position, const char* key, unsigned& value);
// takeState for a register field: a value that does not fit the mask refuses the load (fits).
bool takeStateField(int node, int position, const char* key, uint32_t mask, unsigned& value);

// The key's path for messages ("NodeSetting/Node1/NBData0/FID").
std::string nodePath(int node, const char* key);
std::string statePath(int node, int position, const char* key);

// Loaded values wider than their field are neither cut to fit nor skipped: true when the value
// fits the mask, else it throws ConfigException naming the key and what the field holds, which
// refuses the whole load (the load check reads the keys this way before the first write).
bool fits(const std::string& path, unsigned value, uint32_t mask);

// Lets only a loaded file give the node's NBPStateSize and its NB P-states NBData0 ..
// NBData<positions - 1> their elements, so that a load sees which NB P-states the file holds
// and never takes one an earlier Save left in the tree. Walks to no key of the tree.
void nbTableFromFilesOnly(int node, int positions);
// Whether the tree holds NBData<position> of the node, walking to none of its keys.
bool holdsState(int node, int position);

// The CPU threshold for NB transitions, NodeSetting/Node0/CorePStateSync, picks one of the
// core P-states 0 .. CORE_THRESHOLD_MAX.
constexpr unsigned CORE_THRESHOLD_MAX = 7;
// Throws ConfigException naming the key when its value lies beyond that: a page would cut it
// to its low bits or show none. A key without a value passes.
void checkCoreThreshold();

} // namespace nbkeys

#endif
