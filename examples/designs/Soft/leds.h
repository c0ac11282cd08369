/* The bench's LED port. */
#pragma once
#define LEDS (*(volatile unsigned char *)0xFF000000u)
