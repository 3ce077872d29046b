#include "TformWithButton.h"

TformWithButton::TformWithButton(QWidget *parent) : QWidget(parent) {}
