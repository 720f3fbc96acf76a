#include "transition/RegisterBackup.h"

RegisterBackup::~RegisterBackup() = default;
