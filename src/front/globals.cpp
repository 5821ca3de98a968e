/*
 * Defines the three request-wide strings that banner_unit.h declares; each starts empty and the
 * request handler clears the two directories again.
 */
#include "front/banner_unit.h"

std::string QueryRest;
std::string PhotoDir;
std::string RequestedDir;
