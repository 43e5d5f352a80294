// An interface of the battle scene that one component of that scene implements, so that the folders below
// it reach the implementation without including it. The implementation binds itself when it wakes and
// unbinds when it is destroyed, as a scene singleton does; Instance() is null outside that scene.
#pragma once

namespace ironrace {

template <class I>
class SceneInterface {
 public:
  static I* Instance() { return instance_; }

 protected:
  SceneInterface() = default;
  ~SceneInterface() { Unbind(); }
  void Bind() { instance_ = static_cast<I*>(this); }
  void Unbind() {
    if (instance_ == static_cast<I*>(this)) instance_ = nullptr;
  }

 private:
  static inline I* instance_ = nullptr;
};

}  // namespace ironrace
