#ifndef VANTREL_HIGHLEVEL_UI_EDITORS_NBNODESETTINGS_H
#define VANTREL_HIGHLEVEL_UI_EDITORS_NBNODESETTINGS_H

#include <cstdint>
#include <string>

// The per-node keys of the Cadi and Mure NB pages: NodeSetting/Node<n>/<key> and, per NB
// P-state at position i of the node's table, NodeSetting/Node<n>/NBData<i>/<key>; every value
// an unsigned int.
namespace nbkeys {

unsigned readNode(int node, const char* key);
void writeNode(int node, const char* key, unsigned value);
unsigned readState(int node, int position, const char* key);
void writeState(int node, int position, const char* key, unsigned value);

// The key's path for messages ("NodeSetting/Node1/NBData0/FID").
std::string nodePath(int node, const char* key);
std::string statePath(int node, int position, const char* key);

// Loaded values wider than their field are not cut to fit: false, with one warning, when the
// value does not fit the mask.
bool fits(const std::string& path, unsigned value, uint32_t mask);

} // namespace nbkeys

#endif
