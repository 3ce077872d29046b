// Precompiled for the test programs.
#include "Widgets.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
