#include "gui/CLookAndFeel.h"

CLookAndFeel::CLookAndFeel() = default;
