/* Ids of the test bitmaps in fixtures/. The resource script of the Windows test programs and the
   stand-in artwork of the other builds both read this file, so it holds nothing but defines. */
#pragma once

/* 4 x 3, 8 bits per pixel: the twelve colours of kEightBitColours (window_test_support.h). */
#define FIXTURE_EIGHT_BIT 201
/* 10 x 2, 1 bit per pixel, the bits of kOneBitPattern, with the colour tables below. */
#define FIXTURE_BLACK_WHITE 202 /* entry 0 black, entry 1 white */
#define FIXTURE_WHITE_BLACK 203 /* entry 0 white, entry 1 black */
#define FIXTURE_RED_BLUE 204    /* entry 0 red, entry 1 blue */
/* No bitmap has this id. */
#define FIXTURE_MISSING 299
