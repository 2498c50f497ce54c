// The per-instance parameter registry and input counts that the FFGL dispatch answers from.
#pragma once

#include "ffgl/param_declaration.h"

#include <memory>
#include <string>
#include <vector>

namespace ffgl {

// Base of CFFGLPlugin, holding the parameter registry and input counts. Copying is deleted because
// each declaration owns an atomic and an element array.
class CFFGLPluginManager {
public:
    CFFGLPluginManager() = default;
    CFFGLPluginManager(const CFFGLPluginManager&) = delete;
    CFFGLPluginManager& operator=(const CFFGLPluginManager&) = delete;
    virtual ~CFFGLPluginManager();

    // Counts every slot up to the highest declared index, including undeclared gaps that
    // parameter() answers with null.
    FFUInt32 numParameters() const { return static_cast<FFUInt32>(declarations_.size()); }
    // Null for an index nobody declared.
    const ParamDeclaration* parameter(FFUInt32 index) const;
    ParamDeclaration* parameter(FFUInt32 index);

    FFUInt32 minInputs() const { return minInputs_; }
    FFUInt32 maxInputs() const { return maxInputs_; }

    // Copies pending (index, flags) pairs in parameter order as FF_GET_PARAMETER_EVENTS asks.
    void collectParamEvents(GetParamEventsStruct& request);

protected:
    // Nothing checks that minimum is at most maximum. Both start at zero, so until this is called
    // the base getInputStatus reports every input as kFail.
    void setInputCounts(FFUInt32 minimum, FFUInt32 maximum);

    // Declarations may repeat an index, and the last one wins. Set range and group after the
    // declaration, since those calls skip an undeclared index.
    void declareParam(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue);
    void declareBoolParam(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue);
    void declareTextParam(FFUInt32 index, const char* name, const char* defaultText);
    void declareOptionParam(FFUInt32 index, const char* name, FFUInt32 elementCount, float defaultValue);
    void setOptionElement(FFUInt32 index, FFUInt32 element, const std::string& name, float value);
    void declareFileParam(FFUInt32 index, const char* name, std::vector<std::string> extensions,
                          const char* defaultPath);
    void declareBufferParam(FFUInt32 index, const char* name, FFUInt32 elementCount, FFUInt32 usage);
    void setParamRange(FFUInt32 index, float minimum, float maximum);
    void setParamGroup(FFUInt32 index, const char* group);
    void raiseParamEvent(FFUInt32 index, uint64_t flags);

private:
    ParamDeclaration& declare(FFUInt32 index, const char* name, FFUInt32 type);
    void allocateElements(ParamDeclaration& declaration, FFUInt32 count);

    // A unique_ptr per slot keeps each ParamDeclaration at a fixed address as the vector resizes.
    // The declaration holds a std::atomic and so cannot itself be moved.
    std::vector<std::unique_ptr<ParamDeclaration>> declarations_;
    FFUInt32 minInputs_ = 0;
    FFUInt32 maxInputs_ = 0;
};

} // namespace ffgl
