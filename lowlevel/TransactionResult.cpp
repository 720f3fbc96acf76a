/*
 * A fresh result reads as not executed until something sets it.
 */
#include "lowlevel/TransactionResult.h"

TransactionResult::TransactionResult() : status(NOT_EXECUTED) {}

TransactionResult::~TransactionResult() = default;
