// Compiled with the app layer's include path only, by a test that expects it to fail: the
// toolkit's headers must not be found from there.
#include "app/Controller.h"

#include <QWidget>
