/*
 * Sets the C library locale from the environment, except numbers.
 */
#include "platform/ProcessLocale.h"

#include <clocale>

void UseProcessLocale()
{
    std::setlocale(LC_ALL, "");
    // This must come after LC_ALL, which would otherwise set numbers from the environment too.
    std::setlocale(LC_NUMERIC, "C");
}
