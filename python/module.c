/* quorvaline._quorvaline: the C interface as Python types and functions.
 *
 * Built against the limited API of Python 3.9 (Py_LIMITED_API, set by the
 * build), so that one module serves every CPython from 3.9 on: the types are
 * heap types made from specs, reached through the module's globals.
 *
 * Keys live in the objects' own C memory and private keys are wiped there
 * when they are destroyed; every result is a new object written by the C
 * interface, and a copy this module makes of a private key's text is wiped
 * before it is freed. Sealing, opening and key generation run without the
 * GIL: their inputs are held (buffers exported, keys referenced) for the
 * whole call. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <quorvaline.h>
#include <sodium.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "buffer.h"

static PyObject* Error;
static PyObject* AuthenticationError;
static PyObject* BadKeyError;
static PyObject* BadTextError;
static PyObject* MessageTooLongError;
static PyObject* PublicKeyType;
static PyObject* PrivateKeyType;

/* ---- errors ---- */

/* The names of the C interface's hints (QV_HINT_ less its prefix), for a
 * refused text's .hint. */
static const char* const hint_names[] = {
    NULL,
    "FILE_NAME",
    "WHOLE_KEYGEN_LINE",
    "KEYGEN_FIRST_LINE",
    "KEYGEN_PRIVATE_LINE",
    "KEYGEN_PUBLIC_LINE",
    "KEYGEN_CUT_SHORT",
    "ENCRYPT_LINE",
    "SEALED_WHERE_KEY",
    "CHARACTER_BEFORE_KEY",
    "NO_BREAK_AFTER_KEY",
    "UTF8_MARK",
    "UTF16_NOT_ASCII",
    "UTF16_WITHOUT_MARK",
    "UTF32",
    "NOT_ASCII",
    "NOT_TEXT",
    "CUT_IN_CHARACTER",
    "NOT_ITS_OWN_PUBLIC_KEY",
};

static PyObject* new_none(void) {
  Py_INCREF(Py_None);
  return Py_None;
}

/* Sets attribute `name` of `error` to `value` (taken); -1 on a failure. */
static int set_attribute(PyObject* error, const char* name, PyObject* value) {
  if (value == NULL) return -1;
  int set = PyObject_SetAttrString(error, name, value);
  Py_DECREF(value);
  return set;
}

/* Raises `kind` with `message` (taken), carrying `status` as .status and,
 * for a refused text (`verdict` not NULL), where and what it is as
 * .position (counted from 1, as the program counts) and .hint (a name, or
 * None for either when there is none); both None otherwise. */
static PyObject* raise_error_of(PyObject* kind, int status, PyObject* message,
                                const struct qv_verdict* verdict) {
  if (message == NULL) return NULL;
  PyObject* error = PyObject_CallFunctionObjArgs(kind, message, NULL);
  Py_DECREF(message);
  if (error == NULL) return NULL;
  int hint = verdict == NULL ? QV_HINT_NONE : verdict->hint;
  PyObject* position =
      verdict == NULL || verdict->position == 0 ? new_none() : PyLong_FromSize_t(verdict->position);
  PyObject* hint_name =
      hint <= QV_HINT_NONE || hint >= (int)(sizeof hint_names / sizeof *hint_names)
          ? new_none()
          : PyUnicode_FromString(hint_names[hint]);
  if (set_attribute(error, "status", PyLong_FromLong(status)) == 0 &&
      set_attribute(error, "position", position) == 0 &&
      set_attribute(error, "hint", hint_name) == 0) {
    PyErr_SetObject(kind, error);
  }
  Py_DECREF(error);
  return NULL;
}

static PyObject* raise_error(PyObject* kind, int status, PyObject* message) {
  return raise_error_of(kind, status, message, NULL);
}

/* Raises the exception of a C status, its message qv_status_text's sentence
 * and, when `format` is not NULL, a colon and what PyUnicode_FromFormat
 * makes of `format` and the arguments after it. */
static PyObject* raise_status(int status, const char* format, ...) {
  PyObject* kind = Error;
  if (status == QV_ERR_AUTHENTICATION || status == QV_ERR_MESSAGE_TOO_SHORT) {
    kind = AuthenticationError;
  } else if (status == QV_ERR_INVALID_SIZE || status == QV_ERR_LOW_ORDER_POINT) {
    kind = BadKeyError;
  } else if (status == QV_ERR_INVALID_HEX) {
    kind = BadTextError;
  } else if (status == QV_ERR_OUT_OF_MEMORY) {
    return PyErr_NoMemory();
  }
  if (format == NULL)
    return raise_error(kind, status, PyUnicode_FromString(qv_status_text(status)));
  va_list arguments;
  va_start(arguments, format);
  PyObject* detail = PyUnicode_FromFormatV(format, arguments);
  va_end(arguments);
  if (detail == NULL) return NULL;
  PyObject* message = PyUnicode_FromFormat("%s: %U", qv_status_text(status), detail);
  Py_DECREF(detail);
  return raise_error(kind, status, message);
}

/* Raises TypeError: "`what`, not TYPE`advice`", TYPE the name of the type of
 * `object`. */
static PyObject* wrong_type(PyObject* object, const char* what, const char* advice) {
  PyObject* name = PyObject_GetAttrString((PyObject*)Py_TYPE(object), "__qualname__");
  if (name != NULL) PyErr_Format(PyExc_TypeError, "%s, not %U%s", what, name, advice);
  Py_XDECREF(name);
  return NULL;
}

/* Raises TypeError as wrong_type does, the type named with its module when
 * it is another library's ("nacl.public.PrivateKey"). Gives -1. */
static int wrong_type_named(PyObject* object, const char* what, const char* advice) {
  PyObject* type = (PyObject*)Py_TYPE(object);
  PyObject* module = PyObject_GetAttrString(type, "__module__");
  PyObject* name = PyObject_GetAttrString(type, "__qualname__");
  if (module != NULL && name != NULL) {
    if (PyUnicode_Check(module) && PyUnicode_CompareWithASCIIString(module, "builtins") != 0 &&
        PyUnicode_CompareWithASCIIString(module, "quorvaline") != 0) {
      PyErr_Format(PyExc_TypeError, "%s, not %U.%U%s", what, module, name, advice);
    } else {
      PyErr_Format(PyExc_TypeError, "%s, not %U%s", what, name, advice);
    }
  }
  Py_XDECREF(module);
  Py_XDECREF(name);
  return -1;
}

/* ---- reading the program's texts ---- */

/* Holds a buffer of `object`: 0, or -1 with no error set when it has none,
 * or -2 when it has one that is not contiguous (a memoryview's slice with a
 * step, say), which no call here reads. */
static int buffer_get(PyObject* object, Py_buffer* view) {
  if (PyObject_GetBuffer(object, view, PyBUF_SIMPLE) == 0) return 0;
  PyErr_Clear();
  if (PyObject_GetBuffer(object, view, PyBUF_STRIDES) < 0) {
    PyErr_Clear();
    return -1;
  }
  PyBuffer_Release(view);
  return -2;
}

/* The advice for a buffer that is not contiguous. */
static const char not_contiguous[] = " (not contiguous): pass a contiguous copy, bytes(data)";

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

static int text_get(PyObject* object, const char* call, Text* text) {
  text->object = object;
  text->utf8 = NULL;
  text->has_view = 0;
  if (PyUnicode_Check(object)) {
    char* data;
    Py_ssize_t size;
    text->utf8 = PyUnicode_AsUTF8String(object);
    if (text->utf8 == NULL || PyBytes_AsStringAndSize(text->utf8, &data, &size) < 0) {
      Py_CLEAR(text->utf8);
      return -1;
    }
    text->data = (const uint8_t*)data;
    text->size = (size_t)size;
    return 0;
  }
  int got = buffer_get(object, &text->view);
  if (got < 0) {
    wrong_type(object, call, got == -2 ? not_contiguous : "");
    return -1;
  }
  text->has_view = 1;
  text->data = text->view.buf;
  text->size = (size_t)text->view.len;
  return 0;
}

static void text_release(Text* text) {
  /* Python shares the bytes of no byte and of one: only an object the call
   * alone holds is its own to wipe. */
  if (text->utf8 != NULL && Py_REFCNT(text->utf8) == 1) {
    sodium_memzero(PyBytes_AsString(text->utf8), text->size);
  }
  Py_XDECREF(text->utf8);
  if (text->has_view) PyBuffer_Release(&text->view);
}

/* Raises the error of a text of `kind` (a qv_text_kind) that its reader
 * refused: the C interface's verdict on it in the program's words, after
 * the status's sentence. BadKeyError for a key text of the wrong number of
 * digits, BadTextError for any other. */
static PyObject* raise_refused(int kind, const Text* text) {
  struct qv_verdict verdict;
  int status = qv_judge_text(&verdict, kind, (const char*)text->data, text->size);
  size_t length = 0;
  char words[512];
  if (qv_verdict_text(words, sizeof words, &length, &verdict) != QV_OK) words[0] = '\0';
  PyObject* error_kind =
      kind != QV_TEXT_SEALED && verdict.position == 0 ? BadKeyError : BadTextError;
  return raise_error_of(error_kind, status,
                        PyUnicode_FromFormat("%s: %s", qv_status_text(status), words), &verdict);
}

/* A new str of the lower-case digits of `size` bytes, written by the C
 * interface into memory wiped before it is freed when `secret` is 1. */
static PyObject* hex_text(const uint8_t* bytes, size_t size, int secret) {
  if (size > ((size_t)PY_SSIZE_T_MAX - 1) / 2) return PyErr_NoMemory();
  char* digits = PyMem_Malloc(2 * size + 1);
  if (digits == NULL) return PyErr_NoMemory();
  int status = qv_to_hex(digits, 2 * size + 1, bytes, size);
  PyObject* text = status == QV_OK ? PyUnicode_DecodeASCII(digits, (Py_ssize_t)(2 * size), NULL)
                                   : raise_status(status, NULL);
  if (secret) sodium_memzero(digits, 2 * size + 1);
  PyMem_Free(digits);
  return text;
}

/* ---- keys of either kind ---- */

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

static const char* key_type_name(PyObject* type) {
  return type == PrivateKeyType ? "PrivateKey" : "PublicKey";
}

/* A new key of the type given, its bytes zero and every field NULL. */
static KeyObject* key_new_empty(PyObject* type) {
  return (KeyObject*)PyType_GenericAlloc((PyTypeObject*)type, 0);
}

/* Gives `key` when `status` is QV_OK, and otherwise drops it and raises. */
static PyObject* key_or_raise(KeyObject* key, int status) {
  if (key == NULL) return NULL;
  if (status != QV_OK) {
    Py_DECREF(key);
    return raise_status(status, NULL);
  }
  return (PyObject*)key;
}

/* PublicKey(data) and PrivateKey(data): a key of 32 bytes. */
static PyObject* key_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"data", NULL};
  const char* name = key_type_name((PyObject*)type);
  char format[16];
  snprintf(format, sizeof format, "O:%s", name);
  PyObject* data;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, names, &data)) return NULL;
  char what[96];
  snprintf(what, sizeof what, "%s() takes the key's 32 bytes as a bytes-like object", name);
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
      raise_status(QV_ERR_INVALID_SIZE, "%s() takes 32 bytes, not %zd", name, view.len);
    } else {
      raise_status(QV_ERR_INVALID_SIZE,
                   "%s() takes 32 bytes, not %zd; these are a text given as bytes: read a key "
                   "text with %s",
                   name, view.len, reader);
    }
  } else if ((key = key_new_empty((PyObject*)type)) != NULL) {
    memcpy(key->bytes, view.buf, QV_KEY_BYTES);
  }
  PyBuffer_Release(&view);
  return (PyObject*)key;
}

static PyObject* key_bytes(PyObject* self, PyObject* unused) {
  (void)unused;
  return PyBytes_FromStringAndSize((const char*)((KeyObject*)self)->bytes, QV_KEY_BYTES);
}

/* Keys of one type are equal when their bytes are, compared in constant time. */
static PyObject* key_richcompare(PyObject* self, PyObject* other, int op) {
  if (Py_TYPE(other) != Py_TYPE(self) || (op != Py_EQ && op != Py_NE)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  int equal =
      sodium_memcmp(((KeyObject*)self)->bytes, ((KeyObject*)other)->bytes, QV_KEY_BYTES) == 0;
  return PyBool_FromLong(equal == (op == Py_EQ));
}

/* A key argument of the call, of the type given, or TypeError saying what
 * to pass. */
static int key_check(PyObject* object, PyObject* type, const char* call, const char* argument) {
  if (Py_TYPE(object) == (PyTypeObject*)type) return 0;
  const char* name = key_type_name(type);
  char what[128];
  snprintf(what, sizeof what, "%s() argument '%s' must be a quorvaline.%s", call, argument, name);
  char advice[160] = "";
  if (PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object)) {
    snprintf(advice, sizeof advice,
             ": read a key text with quorvaline.%s.from_text(text), or take "
             "32 bytes with quorvaline.%s(data)",
             name, name);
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

/* ---- PublicKey ---- */

static PyObject* PublicKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  Text text;
  if (text_get(argument, "PublicKey.from_text() takes a str or a bytes-like object", &text) < 0) {
    return NULL;
  }
  KeyObject* key = key_new_empty(PublicKeyType);
  int status =
      key == NULL ? QV_OK : qv_public_key_from_text(key->bytes, (const char*)text.data, text.size);
  if (status != QV_OK) {
    Py_CLEAR(key);
    raise_refused(QV_TEXT_PUBLIC_KEY, &text);
  }
  text_release(&text);
  return (PyObject*)key;
}

static PyObject* PublicKey_to_text(PyObject* self, PyObject* unused) {
  (void)unused;
  return hex_text(((KeyObject*)self)->bytes, QV_KEY_BYTES, 0);
}

static PyObject* PublicKey_str(PyObject* self) { return PublicKey_to_text(self, NULL); }

static PyObject* PublicKey_repr(PyObject* self) {
  PyObject* text = PublicKey_to_text(self, NULL);
  if (text == NULL) return NULL;
  PyObject* repr = PyUnicode_FromFormat("PublicKey.from_text('%U')", text);
  Py_DECREF(text);
  return repr;
}

static Py_hash_t PublicKey_hash(PyObject* self) {
  PyObject* bytes = key_bytes(self, NULL);
  if (bytes == NULL) return -1;
  Py_hash_t hash = PyObject_Hash(bytes);
  Py_DECREF(bytes);
  return hash;
}

/* Pickled and copied as PublicKey(its 32 bytes). */
static PyObject* PublicKey_reduce(PyObject* self, PyObject* unused) {
  (void)unused;
  PyObject* bytes = key_bytes(self, NULL);
  if (bytes == NULL) return NULL;
  PyObject* reduced = Py_BuildValue("(O(N))", (PyObject*)Py_TYPE(self), bytes);
  return reduced;
}

PyDoc_STRVAR(PublicKey_doc,
             "PublicKey(data)\n--\n\n"
             "An X25519 public key: 32 bytes, given here as any bytes-like object.\n\n"
             "Any 32 bytes are accepted; a key of small order is refused only when\n"
             "a message is sealed to it or opened from it. bytes(key) gives the 32\n"
             "bytes, str(key) and key.to_text() its key text of 64 lower-case\n"
             "hexadecimal digits. Keys compare equal when their bytes are equal,\n"
             "hash alike, and pickle and copy as their bytes.\n\n"
             "Raises BadKeyError for any other number of bytes, saying so when they\n"
             "are a key text (read one with PublicKey.from_text).");

static PyMethodDef PublicKey_methods[] = {
    {"from_text", PublicKey_from_text, METH_O | METH_CLASS,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The public key of a key text (64 hexadecimal digits of either case),\n"
               "of keygen's \"Public Key:  \" line or of the whole output of quorvaline\n"
               "keygen, read as a file holds them: a line break after the key, blanks\n"
               "at the end of its lines, blank lines after it, and a UTF-8 or UTF-16\n"
               "mark first. As str or bytes.\n\n"
               "Raises BadKeyError for a key text of the wrong number of digits, and\n"
               "BadTextError for any other text, naming the first character that is\n"
               "not a digit and where it is (.position, counted from 1 as the program\n"
               "counts), and what the text seems to be instead (.hint).")},
    {"to_text", PublicKey_to_text, METH_NOARGS,
     PyDoc_STR("to_text()\n--\n\nThe key text: 64 lower-case hexadecimal digits.")},
    {"__bytes__", key_bytes, METH_NOARGS, PyDoc_STR("The key's 32 bytes.")},
    {"__reduce__", PublicKey_reduce, METH_NOARGS, PyDoc_STR("Pickled as its 32 bytes.")},
    {NULL, NULL, 0, NULL},
};

/* ---- PrivateKey ---- */

static void PrivateKey_dealloc(PyObject* self) {
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  PyTypeObject* type = Py_TYPE(self);
  sodium_memzero(key->key.bytes, sizeof key->key.bytes);
  Py_XDECREF(key->public_key);
  PyObject_Free(self); /* the heap type's tp_free: it is not collected */
  Py_DECREF(type);
}

static PyObject* PrivateKey_generate(PyObject* type, PyObject* unused) {
  (void)type;
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)key_new_empty(PrivateKeyType);
  KeyObject* public_key = key_new_empty(PublicKeyType);
  int status = QV_OK;
  if (key != NULL && public_key != NULL) {
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_keygen(key->key.bytes, public_key->bytes);
    PyEval_RestoreThread(thread);
  }
  if (key == NULL || public_key == NULL || status != QV_OK) {
    Py_XDECREF(key);
    Py_XDECREF(public_key);
    return status == QV_OK ? NULL : raise_status(status, NULL);
  }
  key->public_key = (PyObject*)public_key;
  return (PyObject*)key;
}

static PyObject* PrivateKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  Text text;
  if (text_get(argument, "PrivateKey.from_text() takes a str or a bytes-like object", &text) < 0) {
    return NULL;
  }
  KeyObject* key = key_new_empty(PrivateKeyType);
  int status =
      key == NULL ? QV_OK : qv_private_key_from_text(key->bytes, (const char*)text.data, text.size);
  if (status != QV_OK) {
    Py_CLEAR(key);
    raise_refused(QV_TEXT_PRIVATE_KEY, &text);
  }
  text_release(&text);
  return (PyObject*)key;
}

static PyObject* PrivateKey_public_key(PyObject* self, void* unused) {
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  if (key->public_key == NULL) {
    KeyObject* public_key = key_new_empty(PublicKeyType);
    int status = public_key == NULL ? QV_OK : qv_public_key(public_key->bytes, key->key.bytes);
    key->public_key = key_or_raise(public_key, status);
    if (key->public_key == NULL) return NULL;
  }
  Py_INCREF(key->public_key);
  return key->public_key;
}

static PyObject* PrivateKey_to_text(PyObject* self, PyObject* unused) {
  (void)unused;
  return hex_text(((KeyObject*)self)->bytes, QV_KEY_BYTES, 1);
}

/* Shows the public key alone: a private key's text is given only by to_text. */
static PyObject* PrivateKey_repr(PyObject* self) {
  PyObject* public_key = PrivateKey_public_key(self, NULL);
  if (public_key == NULL) return NULL;
  PyObject* text = PublicKey_to_text(public_key, NULL);
  Py_DECREF(public_key);
  if (text == NULL) return NULL;
  PyObject* repr = PyUnicode_FromFormat("<quorvaline.PrivateKey of public key %U>", text);
  Py_DECREF(text);
  return repr;
}

static Py_hash_t PrivateKey_hash(PyObject* self) {
  (void)self;
  PyErr_SetString(PyExc_TypeError,
                  "a PrivateKey is not hashable: its hash would be made from its secret bytes and "
                  "kept by Python unwiped; use key.public_key as a dictionary key");
  return -1;
}

static PyObject* PrivateKey_reduce(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  PyErr_SetString(PyExc_TypeError,
                  "a PrivateKey cannot be pickled or copied: a pickle would hold its secret bytes "
                  "unprotected; share the object itself, or keep key.to_text() in a file only you "
                  "can read and read it back with PrivateKey.from_text");
  return NULL;
}

PyDoc_STRVAR(PrivateKey_doc,
             "PrivateKey(data)\n--\n\n"
             "An X25519 private key: its 32 bytes exactly as drawn or given (any\n"
             "bytes-like object of 32 bytes), with its public key as .public_key.\n\n"
             "str(key) and repr(key) show the public key alone; key.to_text() gives\n"
             "the private key text and bytes(key) the 32 bytes, each a new Python\n"
             "object that Python frees but does not wipe, so keep them no longer\n"
             "than needed. The key's own bytes are wiped when it is destroyed.\n"
             "Keys compare equal, in constant time, when their bytes are equal;\n"
             "they cannot be hashed, pickled or copied.\n\n"
             "Raises BadKeyError for any other number of bytes.");

static PyMethodDef PrivateKey_methods[] = {
    {"generate", PrivateKey_generate, METH_NOARGS | METH_CLASS,
     PyDoc_STR("generate()\n--\n\nA new key pair, its private key drawn from the system's secure\n"
               "random source.")},
    {"from_text", PrivateKey_from_text, METH_O | METH_CLASS,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The private key of a key text (64 hexadecimal digits of either case)\n"
               "or of the whole output of quorvaline keygen, read as the program reads\n"
               "them: blank lines after the key and blanks at the end of its lines are\n"
               "ignored. As str or bytes.\n\n"
               "Raises BadTextError for any other text, saying where the first\n"
               "character that is not a digit is (.position; never what it is) and\n"
               "what the text seems to be instead (.hint), and BadKeyError for a key\n"
               "text of the wrong number of digits, odd or even. A str given here is\n"
               "Python's, which keeps it until it is freed, unwiped.")},
    {"to_text", PrivateKey_to_text, METH_NOARGS,
     PyDoc_STR("to_text()\n--\n\n"
               "The private key text: 64 lower-case hexadecimal digits, in a new str\n"
               "that Python does not wipe.")},
    {"__bytes__", key_bytes, METH_NOARGS,
     PyDoc_STR("The key's 32 bytes, in a new bytes object that Python does not wipe.")},
    {"__reduce__", PrivateKey_reduce, METH_NOARGS,
     PyDoc_STR("Refused: a private key is a secret.")},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef PrivateKey_getset[] = {
    {"public_key", PrivateKey_public_key, NULL, PyDoc_STR("The matching PublicKey, derived once."),
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* ---- sealing and opening ---- */

/* A bytes-like argument of the call, its buffer held in `view`, or
 * TypeError saying what to pass: `advice` follows for a str. */
static int bytes_get(PyObject* object, Py_buffer* view, const char* call, const char* argument,
                     const char* advice) {
  int got = PyUnicode_Check(object) ? -1 : buffer_get(object, view);
  if (got == 0) return 0;
  char what[96];
  snprintf(what, sizeof what, "%s() argument '%s' must be bytes-like", call, argument);
  wrong_type(object, what, got == -2 ? not_contiguous : PyUnicode_Check(object) ? advice : "");
  return -1;
}

/* Refuses a message the quorvaline program could not open. */
static int within_limit(size_t message_size) {
  if (message_size <= QV_MESSAGE_LIMIT) return 0;
  raise_error(
      MessageTooLongError, QV_ERR_INVALID_ARGUMENT,
      PyUnicode_FromFormat("a message is at most 64 MiB (%zu bytes), the most the quorvaline "
                           "program seals and opens, not %zu bytes",
                           QV_MESSAGE_LIMIT, message_size));
  return -1;
}

static PyObject* encrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  static char* names[] = {"sender_private_key", "recipient_public_key", "message", NULL};
  PyObject *sender, *recipient, *message_object;
  Py_buffer message;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOO:encrypt", names, &sender, &recipient,
                                   &message_object) ||
      key_check(sender, PrivateKeyType, "encrypt", names[0]) < 0 ||
      key_check(recipient, PublicKeyType, "encrypt", names[1]) < 0 ||
      bytes_get(message_object, &message, "encrypt", names[2],
                ": pass its bytes, message.encode() for its UTF-8") < 0) {
    return NULL;
  }
  PyObject* sealed = NULL;
  int status = QV_OK;
  if (within_limit((size_t)message.len) == 0 &&
      (sealed = PyBytes_FromStringAndSize(NULL, message.len + QV_SEAL_OVERHEAD)) != NULL) {
    size_t length;
    uint8_t* out = (uint8_t*)PyBytes_AsString(sealed);
    PyThreadState* thread = PyEval_SaveThread();
    status =
        qv_seal(out, (size_t)message.len + QV_SEAL_OVERHEAD, &length, ((KeyObject*)sender)->bytes,
                ((KeyObject*)recipient)->bytes, message.buf, (size_t)message.len);
    PyEval_RestoreThread(thread);
  }
  PyBuffer_Release(&message);
  if (status != QV_OK) {
    Py_DECREF(sealed);
    return raise_status(status, NULL);
  }
  return sealed;
}

/* The error of sealed bytes that did not open: BadTextError when they hold
 * one of the program's texts instead, naming from_text; BadKeyError when
 * the sender's key is of small order; AuthenticationError for whatever else
 * is wrong in the message, its own one-time key included. */
static PyObject* raise_not_opened(const Py_buffer* sealed, const KeyObject* sender, int status) {
  if ((status == QV_ERR_AUTHENTICATION || status == QV_ERR_MESSAGE_TOO_SHORT) &&
      qv_is_text(QV_TEXT_SEALED, sealed->buf, (size_t)sealed->len)) {
    return raise_error(BadTextError, QV_ERR_INVALID_HEX,
                       PyUnicode_FromString("the sealed message given is a text given as bytes: "
                                            "read it with quorvaline.from_text(sealed) and pass "
                                            "the bytes it gives"));
  }
  if (status == QV_ERR_LOW_ORDER_POINT) {
    if (qv_check_public_key(sender->bytes) != QV_OK) {
      return raise_status(status, "the sender's public key is of small order");
    }
    return raise_error(AuthenticationError, status,
                       PyUnicode_FromFormat("%s: the message's one-time key is of small order, "
                                            "which no sender's seal gives",
                                            qv_status_text(status)));
  }
  return raise_status(status, NULL);
}

static PyObject* decrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  static char* names[] = {"recipient_private_key", "sender_public_key", "sealed", NULL};
  PyObject *recipient, *sender, *sealed_object;
  Py_buffer sealed;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "OOO:decrypt", names, &recipient, &sender,
                                   &sealed_object) ||
      key_check(recipient, PrivateKeyType, "decrypt", names[0]) < 0 ||
      key_check(sender, PublicKeyType, "decrypt", names[1]) < 0 ||
      bytes_get(sealed_object, &sealed, "decrypt", names[2],
                ": read a sealed message's text with quorvaline.from_text(text)") < 0) {
    return NULL;
  }
  size_t size = (size_t)sealed.len > QV_SEAL_OVERHEAD ? (size_t)sealed.len - QV_SEAL_OVERHEAD : 0;
  PyObject* plaintext = NULL;
  int status = QV_OK;
  if (within_limit(size) == 0 &&
      (plaintext = PyBytes_FromStringAndSize(NULL, (Py_ssize_t)size)) != NULL) {
    /* The empty bytes object is shared: nothing may be written to it. */
    uint8_t* out = size == 0 ? NULL : (uint8_t*)PyBytes_AsString(plaintext);
    size_t length;
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_open(out, size, &length, ((KeyObject*)recipient)->bytes,
                     ((KeyObject*)sender)->bytes, sealed.buf, (size_t)sealed.len);
    PyEval_RestoreThread(thread);
  }
  if (status != QV_OK) {
    Py_CLEAR(plaintext); /* qv_open zeroed what it had written */
    raise_not_opened(&sealed, (const KeyObject*)sender, status);
  }
  PyBuffer_Release(&sealed);
  return plaintext;
}

static PyObject* to_text(PyObject* module, PyObject* argument) {
  (void)module;
  Py_buffer sealed;
  if (bytes_get(argument, &sealed, "to_text", "sealed", ": it is already a text") < 0) return NULL;
  PyObject* text = hex_text(sealed.buf, (size_t)sealed.len, 0);
  PyBuffer_Release(&sealed);
  return text;
}

static PyObject* from_text(PyObject* module, PyObject* argument) {
  (void)module;
  Text text;
  if (text_get(argument, "from_text() takes a str or a bytes-like object", &text) < 0) return NULL;
  PyObject* sealed = NULL;
  uint8_t* digits = PyMem_Malloc(text.size / 2 + 1);
  if (digits == NULL) {
    PyErr_NoMemory();
  } else {
    size_t length = 0;
    int status =
        qv_sealed_from_text(digits, text.size / 2, &length, (const char*)text.data, text.size);
    sealed = status == QV_OK ? PyBytes_FromStringAndSize((const char*)digits, (Py_ssize_t)length)
                             : raise_refused(QV_TEXT_SEALED, &text);
    PyMem_Free(digits);
  }
  text_release(&text);
  return sealed;
}

/* ---- the types ---- */

/* A type's slots are void pointers, functions among them, as Python defines
 * them; ISO C leaves converting a function's address to one to the
 * platform, and every platform Python runs on does it. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
static PyType_Slot PublicKey_slots[] = {
    {Py_tp_doc, (void*)PublicKey_doc},  {Py_tp_new, key_new},
    {Py_tp_repr, PublicKey_repr},       {Py_tp_str, PublicKey_str},
    {Py_tp_hash, PublicKey_hash},       {Py_tp_richcompare, key_richcompare},
    {Py_tp_methods, PublicKey_methods}, {0, NULL},
};

static PyType_Spec PublicKey_spec = {
    .name = "quorvaline.PublicKey",
    .basicsize = sizeof(KeyObject),
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = PublicKey_slots,
};

static PyType_Slot PrivateKey_slots[] = {
    {Py_tp_doc, (void*)PrivateKey_doc},
    {Py_tp_new, key_new},
    {Py_tp_dealloc, PrivateKey_dealloc},
    {Py_tp_repr, PrivateKey_repr},
    {Py_tp_hash, PrivateKey_hash},
    {Py_tp_richcompare, key_richcompare},
    {Py_tp_methods, PrivateKey_methods},
    {Py_tp_getset, PrivateKey_getset},
    {0, NULL},
};
#pragma GCC diagnostic pop

static PyType_Spec PrivateKey_spec = {
    .name = "quorvaline.PrivateKey",
    .basicsize = sizeof(PrivateKeyObject),
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = PrivateKey_slots,
};

static PyMethodDef module_methods[] = {
    {"encrypt", (PyCFunction)(void (*)(void))encrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("encrypt(sender_private_key, recipient_public_key, message)\n--\n\n"
               "Seals message (any bytes-like object, possibly empty, at most\n"
               "MESSAGE_LIMIT bytes) from the holder of sender_private_key to the\n"
               "holder of recipient_public_key, and gives the sealed message:\n"
               "len(message) + SEAL_OVERHEAD new bytes, a fresh one-time key and nonce\n"
               "each time. Runs without the GIL.\n\n"
               "Raises MessageTooLongError for a message longer than MESSAGE_LIMIT,\n"
               "which the quorvaline program could not open, and BadKeyError when the\n"
               "recipient's key is of small order.")},
    {"decrypt", (PyCFunction)(void (*)(void))decrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("decrypt(recipient_private_key, sender_public_key, sealed)\n--\n\n"
               "Opens a sealed message (any bytes-like object) and gives its plaintext\n"
               "as new bytes, only if it is unaltered, sealed to the holder of\n"
               "recipient_private_key by the holder of the private key of\n"
               "sender_public_key. Runs without the GIL.\n\n"
               "Raises AuthenticationError for a message that does not open, whatever\n"
               "is wrong in it: wrong keys, an altered or truncated message, or its\n"
               "one-time key of small order (.status says which); BadTextError for\n"
               "bytes that do not open and hold one of the program's texts instead\n"
               "(read those with from_text first); BadKeyError when the sender's key\n"
               "is of small order; MessageTooLongError past MESSAGE_LIMIT. The plaintext is\n"
               "a Python object, freed but not wiped by Python; a failure leaves none.")},
    {"to_text", to_text, METH_O,
     PyDoc_STR("to_text(sealed)\n--\n\n"
               "The sealed message as text: its lower-case hexadecimal digits, as the\n"
               "program writes them after \"Ciphertext: \" and reads them.")},
    {"from_text", from_text, METH_O,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The sealed message of a text, str or bytes, read as the program reads\n"
               "one: the line encrypt writes, \"Ciphertext: \" and one trailing newline\n"
               "(\\n or \\r\\n) each optional, hexadecimal digits of either case, with\n"
               "the blanks and line breaks of a text wrapped over lines skipped.\n\n"
               "Raises BadTextError for any other text, naming the first character\n"
               "that is not a digit and where it is, counted as the program counts\n"
               "(.position), and what the text seems to be instead (.hint).")},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "quorvaline._quorvaline",
    .m_doc = "The quorvaline engine, linked in: see the package quorvaline.",
    .m_size = -1,
    .m_methods = module_methods,
};

/* Adds `object` to the module as `name`, keeping the caller's reference. */
static int add_object(PyObject* module, const char* name, PyObject* object) {
  Py_INCREF(object);
  if (PyModule_AddObject(module, name, object) == 0) return 0;
  Py_DECREF(object);
  return -1;
}

/* Adds a new exception class quorvaline.NAME to the module. */
static PyObject* add_error(PyObject* module, const char* name, const char* doc, PyObject* bases) {
  char qualified[64];
  snprintf(qualified, sizeof qualified, "quorvaline.%s", name);
  PyObject* kind = PyErr_NewExceptionWithDoc(qualified, doc, bases, NULL);
  if (kind != NULL && add_object(module, name, kind) < 0) Py_CLEAR(kind);
  return kind;
}

/* Adds a heap type made from `spec` (a PyType_Spec) to the module as `name`. */
static PyObject* add_type(PyObject* module, const char* name, PyType_Spec* spec) {
  PyObject* type = PyType_FromSpec(spec);
  if (type != NULL && add_object(module, name, type) < 0) Py_CLEAR(type);
  return type;
}

PyMODINIT_FUNC PyInit__quorvaline(void) {
  if (sodium_init() < 0) {
    PyErr_SetString(PyExc_ImportError, qv_status_text(QV_ERR_LIBRARY_UNAVAILABLE));
    return NULL;
  }
  PyObject* module = PyModule_Create(&module_definition);
  if (module == NULL) return NULL;
  PyObject* value_errors = NULL;
  int failed =
      (Error = add_error(module, "Error",
                         "A failure of quorvaline: .status is the C interface's status, and the\n"
                         "message its sentence, with what went wrong after it. For a refused\n"
                         "text, .position is its first character that is not a digit, counted\n"
                         "from 1 as the program counts, and .hint names what it seems to be\n"
                         "instead (\"FILE_NAME\", \"SEALED_WHERE_KEY\", ...); else both are None.",
                         NULL)) == NULL ||
      (AuthenticationError =
           add_error(module, "AuthenticationError",
                     "A sealed message that does not open: wrong keys, an altered message,\n"
                     "one shorter than its header, or one whose one-time key is of small\n"
                     "order.",
                     Error)) == NULL ||
      (value_errors = PyTuple_Pack(2, Error, PyExc_ValueError)) == NULL ||
      (BadKeyError = add_error(module, "BadKeyError",
                               "A key the caller passed of the wrong size (a key text of the\n"
                               "wrong number of digits), or a public key of small order.",
                               value_errors)) == NULL ||
      (BadTextError = add_error(module, "BadTextError",
                                "A text that is not a key text or a sealed message's text, or\n"
                                "such a text given as bytes where the bytes it stands for are due.",
                                value_errors)) == NULL ||
      (MessageTooLongError =
           add_error(module, "MessageTooLongError",
                     "A message longer than MESSAGE_LIMIT, which the quorvaline program\n"
                     "could not open; .status is QV_ERR_INVALID_ARGUMENT.",
                     value_errors)) == NULL ||
      (PublicKeyType = add_type(module, "PublicKey", &PublicKey_spec)) == NULL ||
      (PrivateKeyType = add_type(module, "PrivateKey", &PrivateKey_spec)) == NULL ||
      PyModule_AddIntConstant(module, "KEY_BYTES", QV_KEY_BYTES) < 0 ||
      PyModule_AddIntConstant(module, "SEAL_OVERHEAD", QV_SEAL_OVERHEAD) < 0 ||
      PyModule_AddIntConstant(module, "MESSAGE_LIMIT", (long)QV_MESSAGE_LIMIT) < 0 ||
      PyModule_AddStringConstant(module, "__version__", qv_version()) < 0;
  Py_XDECREF(value_errors);
  if (failed) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
