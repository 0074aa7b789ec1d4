/* A shared library that exports something, but no "denoise". */

int qd_not_a_denoiser(void)
{
    return 1;
}
