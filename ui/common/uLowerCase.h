#pragma once
// Unicode's simple lower case of one UTF-16 code unit, the same on every
// system and in every locale: from a table of the Basic Multilingual Plane
// (uLowerCase_table.inc). Surrogates and characters without a lower case
// stay as they are.

char16_t LowerCase(char16_t C);
