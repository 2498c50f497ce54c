/*
 * Keeps one instance's parameter declarations in a vector indexed by parameter number, each owned
 * through a unique_ptr. Every declare* call goes through declare, which creates or replaces the
 * slot. Range, group, option element and event calls then look the slot up and quietly do nothing
 * for an index never declared. Flags raised on the render thread are OR-ed into each declaration's
 * atomic and drained by collectParamEvents, which the host may call once to count and again to
 * copy.
 */
#include "ffgl/plugin_manager.h"

namespace ffgl {

CFFGLPluginManager::~CFFGLPluginManager() = default;

const ParamDeclaration* CFFGLPluginManager::parameter(FFUInt32 index) const
{
    return index < declarations_.size() ? declarations_[index].get() : nullptr;
}

ParamDeclaration* CFFGLPluginManager::parameter(FFUInt32 index)
{
    return index < declarations_.size() ? declarations_[index].get() : nullptr;
}

void CFFGLPluginManager::setInputCounts(FFUInt32 minimum, FFUInt32 maximum)
{
    minInputs_ = minimum;
    maxInputs_ = maximum;
}

ParamDeclaration& CFFGLPluginManager::declare(FFUInt32 index, const char* name, FFUInt32 type)
{
    // Declaring index 5 into an empty registry grows it to 6 slots; slots 0..4 stay null until
    // declared, so callers of parameter() must check for null.
    if (index >= declarations_.size())
        declarations_.resize(static_cast<size_t>(index) + 1);
    // A fresh object replaces any earlier declaration at this index, dropping its range, group,
    // elements and pending events along with it.
    auto declaration = std::make_unique<ParamDeclaration>();
    declaration->name = name ? name : "";
    declaration->type = type;
    declarations_[index] = std::move(declaration);
    return *declarations_[index];
}

void CFFGLPluginManager::allocateElements(ParamDeclaration& declaration, FFUInt32 count)
{
    // Names and values are sized together with elementCount, which setOptionElement checks before
    // writing; a count of zero leaves both empty.
    declaration.elementCount = count;
    declaration.elementNames.assign(count, std::string());
    declaration.elementValues = std::make_unique<RelaxedFloat[]>(count);
}

void CFFGLPluginManager::declareParam(FFUInt32 index, const char* name, FFUInt32 type, float defaultValue)
{
    declare(index, name, type).defaultValue = defaultValue;
}

void CFFGLPluginManager::declareBoolParam(FFUInt32 index, const char* name, FFUInt32 type, bool defaultValue)
{
    declare(index, name, type).defaultValue = defaultValue ? 1.0f : 0.0f;
}

void CFFGLPluginManager::declareTextParam(FFUInt32 index, const char* name, const char* defaultText)
{
    declare(index, name, kTypeText).defaultText = defaultText ? defaultText : "";
}

void CFFGLPluginManager::declareOptionParam(FFUInt32 index, const char* name, FFUInt32 elementCount,
                                            float defaultValue)
{
    ParamDeclaration& declaration = declare(index, name, kTypeOption);
    declaration.defaultValue = defaultValue;
    allocateElements(declaration, elementCount);
}

void CFFGLPluginManager::setOptionElement(FFUInt32 index, FFUInt32 element, const std::string& name, float value)
{
    ParamDeclaration* declaration = parameter(index);
    // An undeclared index, or an element at or past the allocated count, is ignored rather than
    // reported.
    if (!declaration || element >= declaration->elementCount)
        return;
    declaration->elementNames[element] = name;
    declaration->elementValues[element] = value;
}

void CFFGLPluginManager::declareFileParam(FFUInt32 index, const char* name, std::vector<std::string> extensions,
                                          const char* defaultPath)
{
    ParamDeclaration& declaration = declare(index, name, kTypeFile);
    declaration.fileExtensions = std::move(extensions);
    declaration.defaultText = defaultPath ? defaultPath : "";
}

void CFFGLPluginManager::declareBufferParam(FFUInt32 index, const char* name, FFUInt32 elementCount, FFUInt32 usage)
{
    ParamDeclaration& declaration = declare(index, name, kTypeBuffer);
    declaration.usage = usage;
    allocateElements(declaration, elementCount);
}

void CFFGLPluginManager::setParamRange(FFUInt32 index, float minimum, float maximum)
{
    if (ParamDeclaration* declaration = parameter(index)) {
        declaration->hasRange = true;
        declaration->range = RangeStruct{minimum, maximum};
    }
}

void CFFGLPluginManager::setParamGroup(FFUInt32 index, const char* group)
{
    if (ParamDeclaration* declaration = parameter(index))
        declaration->group = group ? group : "";
}

void CFFGLPluginManager::raiseParamEvent(FFUInt32 index, uint64_t flags)
{
    if (ParamDeclaration* declaration = parameter(index))
        declaration->pendingEvents.fetch_or(flags, std::memory_order_relaxed);
}

void CFFGLPluginManager::collectParamEvents(GetParamEventsStruct& request)
{
    FFUInt32 count = 0;
    // With no events buffer the call only counts parameters with pending flags and clears nothing,
    // so the host can size a buffer and call again.
    if (!request.events) {
        for (const auto& declaration : declarations_)
            if (declaration && declaration->pendingEvents.load(std::memory_order_relaxed) != 0)
                ++count;
        request.numEvents = count;
        return;
    }
    // Stops once numEvents entries are filled, and later parameters keep their flags. With room
    // for 1 and flags pending at indices 2 and 4, only index 2 is copied and index 4 stays
    // pending.
    for (FFUInt32 index = 0; index < declarations_.size() && count < request.numEvents; ++index) {
        ParamDeclaration* declaration = declarations_[index].get();
        if (!declaration)
            continue;
        // Reading and clearing in one exchange means a flag raised after this point is kept for
        // the next collection instead of being lost.
        const uint64_t flags = declaration->pendingEvents.exchange(0, std::memory_order_relaxed);
        if (flags == 0)
            continue;
        request.events[count].ParameterNumber = index;
        request.events[count].eventFlags = flags;
        ++count;
    }
    // numEvents is overwritten with the number actually written, which can be below the capacity
    // the host passed in.
    request.numEvents = count;
}

} // namespace ffgl
