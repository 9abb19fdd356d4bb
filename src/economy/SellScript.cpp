#include "economy/SellScript.h"
