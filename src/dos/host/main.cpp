// Host program entry (placeholder until the host layer lands).
#include "driver/driver.h"

int main() { koz_main(); }
