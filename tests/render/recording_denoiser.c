/* A stand-in for the denoiser library in the render-action tests: it keeps
   what its last call was given (a copy of the input picture included) and
   fills every component of the output with one value. The tests read the
   record through the library's exported variable. */

#include <stdlib.h>
#include <string.h>

#include "denoise_record.h"


struct QD_DenoiseRecord qd_denoise_record = {0, 0, 0, 0, 0, 0, 0, 0, {0}, 0, 0.5f, 1};

int denoise(int w, int h, const float* in, const float* albedo, const float* normal, float* out,
            const char* options)
{
    struct QD_DenoiseRecord* r = &qd_denoise_record;
    r->calls++;
    r->width = w;
    r->height = h;
    r->inputNull = in == 0;
    r->albedoNull = albedo == 0;
    r->normalNull = normal == 0;
    r->outputNull = out == 0;
    r->optionsNull = options == 0;
    memset(r->options, 0, sizeof r->options);
    if (options)
        strncpy(r->options, options, sizeof r->options - 1);
    free(r->input);
    r->input = 0;
    if (w < 1 || h < 1 || !in || !out)
        return 0;
    size_t n = (size_t)w * (size_t)h * 3;
    r->input = (float*)malloc(n * sizeof(float));
    if (r->input)
        memcpy(r->input, in, n * sizeof(float));
    if (r->result)
        for (size_t i = 0; i < n; ++i)
            out[i] = r->value;
    return r->result;
}

/* Frees the kept input picture. */
void qd_denoise_forget(void)
{
    free(qd_denoise_record.input);
    qd_denoise_record.input = 0;
}
