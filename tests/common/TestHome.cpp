#include "TestHome.h"

#include <QDir>

TestHome::TestHome()
    : hadHome_(qEnvironmentVariableIsSet("PALVEN_HOME")),
      hadRegistry_(qEnvironmentVariableIsSet("PALVEN_REGISTRY")) {
    oldHome_ = qgetenv("PALVEN_HOME");
    oldRegistry_ = qgetenv("PALVEN_REGISTRY");
    qputenv("PALVEN_HOME", QDir::toNativeSeparators(dir_.path()).toLocal8Bit());
    qputenv("PALVEN_REGISTRY", dir_.filePath("registry.ini").toLocal8Bit());
}

TestHome::~TestHome() {
    if (hadHome_)
        qputenv("PALVEN_HOME", oldHome_);
    else
        qunsetenv("PALVEN_HOME");
    if (hadRegistry_)
        qputenv("PALVEN_REGISTRY", oldRegistry_);
    else
        qunsetenv("PALVEN_REGISTRY");
}
