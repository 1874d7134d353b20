#pragma once

// The eight profile commands that the page may call. Each works on the one
// shared ProfileManager and returns its value or an error text; every profile
// or list handed out is a copy that the caller owns.

#include "profiles/creation.hpp"
#include "profiles/queries.hpp"
#include "profiles/rename_delete.hpp"
