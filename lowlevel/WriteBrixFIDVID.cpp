/*
 * Anchors the interface's virtual destructor, so deletion through it reaches the implementation.
 */
#include "lowlevel/WriteBrixFIDVID.h"

WriteBrixFIDVID::~WriteBrixFIDVID() = default;
