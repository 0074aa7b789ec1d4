#pragma once

// The renderers' part of the environment's GL start-up and of its cache
// release. The renderers belong to a library above the editor; when that
// library creates them on an environment it installs one object of this kind
// (QD_Env::m_rendererSet), and the environment calls it at the two points.

class QD_IRendererSet {
public:
    virtual ~QD_IRendererSet() = default;
    // GL resources of every renderer, in the environment's order; the main
    // window's context is current. False when one of them could not start.
    virtual bool InitGL() = 0;
    // After a new scene replaced the old one: each renderer frees what the
    // old scene used and marks itself to rebuild on its next draw.
    virtual void ReleaseCaches() = 0;
};
