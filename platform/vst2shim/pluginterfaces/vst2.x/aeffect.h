#pragma once
#include "fst_fixed.h"
