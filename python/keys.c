/* Keys of either kind: what PublicKey and PrivateKey share (making one from
 * its bytes or reading one from its text, its bytes, comparing two in
 * constant time), and checking that a call's key argument is of the type it
 * takes. */
#include <Python.h>
#include <sodium.h>
#include <stdio.h>
#include <string.h>

#include "module.h"

PyObject* PublicKeyType;
PyObject* PrivateKeyType;

static const char* key_type_name(PyObject* type) {
  return type == PrivateKeyType ? "PrivateKey" : "PublicKey";
}

/* A new key of the type given, its bytes zero and every field NULL. */
KeyObject* key_new_empty(PyObject* type) {
  return (KeyObject*)PyType_GenericAlloc((PyTypeObject*)type, 0);
}

/* Gives `key` when `status` is QV_OK, and otherwise drops it and raises. */
PyObject* key_or_raise(KeyObject* key, int status) {
  if (key == NULL) return NULL;
  if (status != QV_OK) {
    Py_DECREF(key);
    return raise_status(status, NULL);
  }
  return (PyObject*)key;
}

/* PublicKey(data) and PrivateKey(data): a key of 32 bytes. */
PyObject* key_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"data", NULL};
  const char* name = key_type_name((PyObject*)type);
  char format[16];
  snprintf(format, sizeof format, "O:%s", name);
  PyObject* data;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, names, &data)) return NULL;
  char what[96];
  snprintf(what, sizeof what, "%s() takes the key's %d bytes as a bytes-like object", name,
           QV_KEY_BYTES);
  char reader[48];
  snprintf(reader, sizeof reader, "%s.from_text(text)", name);
  Py_buffer view;
  if (PyUnicode_Check(data)) {
    char advice[80];
    snprintf(advice, sizeof advice, ": read a key text with %s", reader);
    return wrong_type(data, what, advice);
  }
  int got = buffer_get(data, &view);
  if (got < 0) return wrong_type(data, what, got == -2 ? not_contiguous : "");
  KeyObject* key = NULL;
  if (view.len != QV_KEY_BYTES) {
    int kind = (PyObject*)type == PrivateKeyType ? QV_TEXT_PRIVATE_KEY : QV_TEXT_PUBLIC_KEY;
    if (!qv_is_text(kind, view.buf, (size_t)view.len)) {
      raise_status(QV_ERR_INVALID_SIZE, "%s() takes %d bytes, not %zd", name, QV_KEY_BYTES,
                   view.len);
    } else {
      raise_status(QV_ERR_INVALID_SIZE,
                   "%s() takes %d bytes, not %zd; these are a text given as bytes: read a key "
                   "text with %s",
                   name, QV_KEY_BYTES, view.len, reader);
    }
  } else if ((key = key_new_empty((PyObject*)type)) != NULL) {
    memcpy(key->bytes, view.buf, QV_KEY_BYTES);
  }
  PyBuffer_Release(&view);
  return (PyObject*)key;
}

PyObject* key_bytes(PyObject* self, PyObject* unused) {
  (void)unused;
  return PyBytes_FromStringAndSize((const char*)((KeyObject*)self)->bytes, QV_KEY_BYTES);
}

/* Keys of one type are equal when their bytes are, compared in constant time. */
PyObject* key_richcompare(PyObject* self, PyObject* other, int op) {
  if (Py_TYPE(other) != Py_TYPE(self) || (op != Py_EQ && op != Py_NE)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  int equal =
      sodium_memcmp(((KeyObject*)self)->bytes, ((KeyObject*)other)->bytes, QV_KEY_BYTES) == 0;
  return PyBool_FromLong(equal == (op == Py_EQ));
}

/* Type.from_text(text) for either key type: the key that the C interface
 * reads from a text argument, or the refusal of the text. */
PyObject* key_from_text(PyObject* type, PyObject* argument) {
  int is_private = type == PrivateKeyType;
  char call[64];
  snprintf(call, sizeof call, "%s.from_text() takes a str or a bytes-like object",
           key_type_name(type));
  Text text;
  if (text_get(argument, call, &text) < 0) return NULL;
  KeyObject* key = key_new_empty(type);
  int status = QV_OK;
  if (key != NULL) {
    const char* data = (const char*)text.data;
    status = is_private ? qv_private_key_from_text(key->bytes, data, text.size)
                        : qv_public_key_from_text(key->bytes, data, text.size);
  }
  if (status != QV_OK) {
    Py_CLEAR(key);
    raise_refused(is_private ? QV_TEXT_PRIVATE_KEY : QV_TEXT_PUBLIC_KEY, &text);
  }
  text_release(&text);
  return (PyObject*)key;
}

/* A key argument of the call, of the type given, or TypeError saying what
 * to pass. */
int key_check(PyObject* object, PyObject* type, const char* call, const char* argument) {
  if (Py_TYPE(object) == (PyTypeObject*)type) return 0;
  const char* name = key_type_name(type);
  char what[128];
  snprintf(what, sizeof what, "%s() argument '%s' must be a quorvaline.%s", call, argument, name);
  char advice[160] = "";
  if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object)) {
    snprintf(advice, sizeof advice,
             ": read a key text with quorvaline.%s.from_text(text), or take "
             "%d bytes with quorvaline.%s(data)",
             name, QV_KEY_BYTES, name);
  } else if (Py_TYPE(object) == (PyTypeObject*)PublicKeyType ||
             Py_TYPE(object) == (PyTypeObject*)PrivateKeyType) {
    snprintf(advice, sizeof advice, ": %s() takes a private key, then a public key", call);
  } else if (PyObject_HasAttrString(object, "__bytes__")) {
    /* Another library's key (PyNaCl's gives its 32 bytes so). */
    snprintf(advice, sizeof advice, ": pass quorvaline.%s(bytes(key))", name);
  } else if (PyObject_HasAttrString(
                 object, type == PrivateKeyType ? "private_bytes_raw" : "public_bytes_raw")) {
    /* cryptography's X25519 keys give their 32 bytes so. */
    snprintf(advice, sizeof advice, ": pass quorvaline.%s(key.%s())", name,
             type == PrivateKeyType ? "private_bytes_raw" : "public_bytes_raw");
  }
  return wrong_type_named(object, what, advice);
}
