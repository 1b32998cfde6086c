#include "serial/SerialPort.h"

// The interface's meta-object (OnComm) is compiled here.
