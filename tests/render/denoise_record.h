/* What the recording denoiser of the render-action tests keeps of its last
   call (C, shared by the library and the tests). */
#pragma once

struct QD_DenoiseRecord {
    int calls;
    int width;
    int height;
    int inputNull;
    int albedoNull;
    int normalNull;
    int outputNull;
    int optionsNull;
    char options[32];
    float* input; /* width x height RGB triples, as received */
    float value;  /* written into the output */
    int result;   /* returned */
};
