/* A denoiser library whose "denoise" always reports failure. */

int denoise(int w, int h, const float* in, const float* albedo, const float* normal, float* out, const char* options)
{
    (void)w, (void)h, (void)in, (void)albedo, (void)normal, (void)out, (void)options;
    return 0;
}
