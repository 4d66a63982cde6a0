/*
 * Declares Wide, which takes an int and returns an int.
 */
#pragma once
int   Wide(int    n);
