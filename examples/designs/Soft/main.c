/* Counts on the bench's LEDs. */
#include "leds.h"

int main(void) {
    unsigned char value = 0;
    for (;;)
        LEDS = value++;
}
