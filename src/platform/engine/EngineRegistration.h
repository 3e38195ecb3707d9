// Registration of the engine's own component types, one function per module.
#pragma once

namespace eng {

class TypeRegistry;

void registerEngineTypes();  // all of the below, once

void registerSceneTypes(TypeRegistry& r);  // bindings, tween sets' owners...
void registerTweenTypes(TypeRegistry& r);
void registerPhysicsTypes(TypeRegistry& r);
void registerAudioTypes(TypeRegistry& r);
void registerUiTypes(TypeRegistry& r);
void registerViewTypes(TypeRegistry& r);
void registerPathTypes(TypeRegistry& r);
void registerGlassTypes(TypeRegistry& r);
void registerServicesTypes(TypeRegistry& r);

}  // namespace eng
