/* A stand-in file picker for the end-to-end tests ("answer picker"): it says
 * on its standard error what it finds of the variables the program might
 * hand on without the user's say ("env-picker: OMP_WAIT_POLICY <value>" and
 * the same for GLIBC_TUNABLES, "(unset)" when not set; the program passes
 * the lines to its log) and cancels. */

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    const char* names[] = {"OMP_WAIT_POLICY", "GLIBC_TUNABLES"};
    for (int i = 0; i < 2; ++i) {
        const char* value = getenv(names[i]);
        fprintf(stderr, "env-picker: %s %s\n", names[i], value ? value : "(unset)");
    }
    return 1;
}
