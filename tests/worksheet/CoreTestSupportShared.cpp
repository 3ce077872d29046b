// The project core's test support (fixture library, fakes of the main
// window and the navigator, project helpers), built into these tests too.
#include "../core/CoreTestSupport.cpp"
