// The plug-in base class the dispatch talks to: one object per instance (and one prototype that
// answers the host's global questions). Virtual operations are listed in their slot order.
#pragma once

#include "ffgl/plugin_manager.h"
#include "ffgl/relaxed_float.h"

#include <string>

namespace ffgl {

class CFFGLPlugin : public CFFGLPluginManager {
public:
    CFFGLPlugin() = default;
    ~CFFGLPlugin() override;

    virtual FFUInt32 initGL(const FFGLViewportStruct& viewport);
    virtual FFUInt32 deInitGL();
    virtual const char* getParameterDisplay(FFUInt32 index);
    virtual FFUInt32 setFloatParameter(FFUInt32 index, float value);
    virtual FFUInt32 setTextParameter(FFUInt32 index, const char* text);
    virtual float getFloatParameter(FFUInt32 index);
    virtual const char* getTextParameter(FFUInt32 index);
    virtual FFUInt32 processOpenGL(const ProcessOpenGLStruct* frame);
    virtual void setTime(double time);
    virtual void setBeatInfo(float bpm, float barPhase);
    virtual void setHostInfo(const char* name, const char* version);
    virtual void setSampleRate(FFUInt32 rate);
    virtual FFUInt32 getInputStatus(FFUInt32 input);
    virtual FFUInt32 connect();
    virtual FFUInt32 disconnect();
    virtual FFUInt32 resize(const FFGLViewportStruct& viewport);

    // What FF_SET_HOSTINFO last said, each cut at 4096 bytes.
    const std::string& hostName() const { return hostName_; }
    const std::string& hostVersion() const { return hostVersion_; }

    bool connected = false;  // kept by the dispatch: implicit connect before the first frame

protected:
    // What FF_SET_BEATINFO last said; the host may send it from another thread than the frames.
    RelaxedFloat hostBpm{120.0f};
    RelaxedFloat hostBarPhase{0.0f};

private:
    double hostTime_ = 0.0;
    std::string hostName_;
    std::string hostVersion_;
    FFUInt32 sampleRate_ = 0;
    FFGLViewportStruct resizedViewport_{0, 0, 0, 0};
};

} // namespace ffgl
