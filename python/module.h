/* What the files of the module quorvaline._quorvaline share: its exception
 * classes and key types, made by its initialisation (module.c), the layout
 * of a key object, a text argument's bytes, and the calls that raise its
 * errors, read its texts and take its keys. Each file includes <Python.h>
 * before any other header, as Python asks. */
#ifndef QUORVALINE_PYTHON_MODULE_H
#define QUORVALINE_PYTHON_MODULE_H

#include <Python.h>
#include <quorvaline.h>
#include <stddef.h>
#include <stdint.h>

#include "buffer.h"

extern PyObject* Error;
extern PyObject* AuthenticationError;
extern PyObject* BadKeyError;
extern PyObject* BadTextError;
extern PyObject* MessageTooLongError;
extern PyObject* PublicKeyType;
extern PyObject* PrivateKeyType;

/* errors.c */
PyObject* raise_error_of(PyObject* kind, int status, PyObject* message,
                         const struct qv_verdict* verdict);
PyObject* raise_error(PyObject* kind, int status, PyObject* message);
PyObject* raise_status(int status, const char* format, ...);
PyObject* wrong_type(PyObject* object, const char* what, const char* advice);
int wrong_type_named(PyObject* object, const char* what, const char* advice);

/* texts.c */
extern const char not_contiguous[];

/* The bytes of a text argument: a str (its UTF-8, in a new bytes object
 * wiped on release) or any bytes-like object, whose buffer `view` holds. */
typedef struct {
  PyObject* object;
  const uint8_t* data;
  size_t size;
  PyObject* utf8;
  Py_buffer view;
  int has_view;
} Text;

int buffer_get(PyObject* object, Py_buffer* view);
int text_get(PyObject* object, const char* call, Text* text);
void text_release(Text* text);
PyObject* raise_refused(int kind, const Text* text);
PyObject* hex_text(const uint8_t* bytes, size_t size, int secret);

/* keys.c */

/* Both key types begin with this layout, so that what they share works on
 * either. */
typedef struct {
  PyObject ob_base; /* PyObject_HEAD */
  uint8_t bytes[QV_KEY_BYTES];
} KeyObject;

typedef struct {
  KeyObject key;
  PyObject* public_key; /* the PublicKey, made when first asked for */
} PrivateKeyObject;

KeyObject* key_new_empty(PyObject* type);
PyObject* key_or_raise(KeyObject* key, int status);
PyObject* key_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
PyObject* key_from_text(PyObject* type, PyObject* argument);
PyObject* key_bytes(PyObject* self, PyObject* unused);
PyObject* key_richcompare(PyObject* self, PyObject* other, int op);
int key_check(PyObject* object, PyObject* type, const char* call, const char* argument);

/* public_key.c, private_key.c */
PyObject* PublicKey_to_text(PyObject* self, PyObject* unused);
extern PyType_Spec PublicKey_spec;
extern PyType_Spec PrivateKey_spec;

/* sealing.c: the module's functions */
extern PyMethodDef sealing_functions[];

/* A type's slots are void pointers, functions among them, as Python defines
 * them; ISO C leaves converting a function's address to one to the
 * platform, and every platform Python runs on does it. A table of slots
 * stands between these two. */
#define SLOTS_BEGIN _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wpedantic\"")
#define SLOTS_END _Pragma("GCC diagnostic pop")

#endif /* QUORVALINE_PYTHON_MODULE_H */
