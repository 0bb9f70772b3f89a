/* quorvaline._quorvaline: the C interface as Python types and functions.
 *
 * Keys live in the objects' own C memory and private keys are wiped there
 * when they are destroyed; every result is a new object written in place by
 * the C interface, so no other copy of a key, a message or a plaintext is
 * made here. Sealing, opening and key generation run without the GIL: their
 * inputs are held (buffers exported, keys referenced) for the whole call. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <quorvaline.h>
#include <sodium.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static PyObject* Error;
static PyObject* AuthenticationError;
static PyObject* BadKeyError;
static PyObject* BadTextError;

/* Raises the exception of a C status, carrying the status as `status` and
 * qv_status_text's sentence as its message. */
static PyObject* raise_status(int status) {
  PyObject* kind = Error;
  if (status == QV_ERR_AUTHENTICATION || status == QV_ERR_MESSAGE_TOO_SHORT) {
    kind = AuthenticationError;
  } else if (status == QV_ERR_INVALID_SIZE || status == QV_ERR_LOW_ORDER_POINT) {
    kind = BadKeyError;
  } else if (status == QV_ERR_INVALID_HEX) {
    kind = BadTextError;
  }
  PyObject* error = PyObject_CallFunction(kind, "s", qv_status_text(status));
  if (error == NULL) return NULL;
  PyObject* code = PyLong_FromLong(status);
  if (code != NULL && PyObject_SetAttrString(error, "status", code) == 0) {
    PyErr_SetObject(kind, error);
  }
  Py_XDECREF(code);
  Py_DECREF(error);
  return NULL;
}

/* The bytes of a text argument: a str (as UTF-8, which the str keeps) or any
 * bytes-like object, whose buffer `view` holds until text_release. */
typedef struct {
  const char* data;
  Py_ssize_t size;
  Py_buffer view;
  int has_view;
} Text;

static int text_get(PyObject* object, Text* text) {
  text->has_view = 0;
  if (PyUnicode_Check(object)) {
    text->data = PyUnicode_AsUTF8AndSize(object, &text->size);
    return text->data == NULL ? -1 : 0;
  }
  if (PyObject_GetBuffer(object, &text->view, PyBUF_SIMPLE) < 0) {
    PyErr_Format(PyExc_TypeError, "a text must be str or bytes-like, not %.100s",
                 Py_TYPE(object)->tp_name);
    return -1;
  }
  text->has_view = 1;
  text->data = text->view.buf;
  text->size = text->view.len;
  return 0;
}

static void text_release(Text* text) {
  if (text->has_view) PyBuffer_Release(&text->view);
}

/* A new str of the lower-case digits of `size` bytes, written in place. */
static PyObject* hex_text(const uint8_t* bytes, Py_ssize_t size) {
  if (size > (PY_SSIZE_T_MAX - 1) / 2) return PyErr_NoMemory();
  PyObject* text = PyUnicode_New(2 * size, 127);
  if (text == NULL) return NULL;
  /* A compact ASCII str has room for its terminating NUL. */
  int status = qv_to_hex(PyUnicode_DATA(text), (size_t)(2 * size + 1), bytes, (size_t)size);
  if (status != QV_OK) {
    Py_DECREF(text);
    return raise_status(status);
  }
  return text;
}

/* Copies a bytes-like argument of exactly QV_KEY_BYTES bytes into `key`. */
static int key_bytes_get(PyObject* data, uint8_t key[QV_KEY_BYTES]) {
  Py_buffer view;
  if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) < 0) return -1;
  int ok = view.len == QV_KEY_BYTES;
  if (ok) memcpy(key, view.buf, QV_KEY_BYTES);
  PyBuffer_Release(&view);
  if (!ok) raise_status(QV_ERR_INVALID_SIZE);
  return ok ? 0 : -1;
}

/* ---- keys of either kind ---- */

/* Both key types begin with this layout, so that what they share works on
 * either. */
typedef struct {
  PyObject ob_base; /* PyObject_HEAD */
  uint8_t bytes[QV_KEY_BYTES];
} KeyObject;

static PyTypeObject PublicKeyType;
static PyTypeObject PrivateKeyType;

/* A new key of the type given, its bytes zero and every field NULL. */
static KeyObject* key_new_empty(PyTypeObject* type) { return (KeyObject*)type->tp_alloc(type, 0); }

/* Gives `key` when `status` is QV_OK, and otherwise drops it and raises. */
static PyObject* key_or_raise(KeyObject* key, int status) {
  if (key == NULL) return NULL;
  if (status != QV_OK) {
    Py_DECREF(key);
    return status == QV_ERR_OUT_OF_MEMORY ? PyErr_NoMemory() : raise_status(status);
  }
  return (PyObject*)key;
}

/* PublicKey(data) and PrivateKey(data): a key of 32 bytes. */
static PyObject* key_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"data", NULL};
  char format[32];
  snprintf(format, sizeof format, "O:%s", _PyType_Name(type));
  PyObject* data;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, format, names, &data)) return NULL;
  KeyObject* key = key_new_empty(type);
  if (key != NULL && key_bytes_get(data, key->bytes) < 0) Py_CLEAR(key);
  return (PyObject*)key;
}

static PyObject* key_to_text(PyObject* self, PyObject* unused) {
  (void)unused;
  return hex_text(((KeyObject*)self)->bytes, QV_KEY_BYTES);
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

/* ---- PublicKey ---- */

static PyObject* PublicKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  Text text;
  if (text_get(argument, &text) < 0) return NULL;
  KeyObject* key = key_new_empty(&PublicKeyType);
  int status = QV_OK;
  if (key != NULL) {
    if (text.size == 2 * QV_KEY_BYTES) {
      size_t length;
      status = qv_from_hex(key->bytes, QV_KEY_BYTES, &length, text.data, (size_t)text.size);
    } else {
      /* Not a key text: a bad text, or hexadecimal of the wrong size. */
      uint8_t* scratch = PyMem_Malloc((size_t)text.size / 2 + 1);
      size_t length;
      status = scratch == NULL ? QV_ERR_OUT_OF_MEMORY
                               : qv_from_hex(scratch, (size_t)text.size / 2, &length, text.data,
                                             (size_t)text.size);
      PyMem_Free(scratch);
      if (status == QV_OK) status = QV_ERR_INVALID_SIZE;
    }
  }
  text_release(&text);
  return key_or_raise(key, status);
}

static PyObject* PublicKey_str(PyObject* self) { return key_to_text(self, NULL); }

static PyObject* PublicKey_repr(PyObject* self) {
  PyObject* text = key_to_text(self, NULL);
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

PyDoc_STRVAR(PublicKey_doc,
             "PublicKey(data)\n--\n\n"
             "An X25519 public key: 32 bytes, given here as any bytes-like object.\n\n"
             "Any 32 bytes are accepted; a key of small order is refused only when\n"
             "a message is sealed to it or opened from it. bytes(key) gives the 32\n"
             "bytes, str(key) and key.to_text() its key text of 64 lower-case\n"
             "hexadecimal digits. Keys compare equal when their bytes are equal,\n"
             "and can be dictionary keys.\n\n"
             "Raises BadKeyError for any other number of bytes.");

static PyMethodDef PublicKey_methods[] = {
    {"from_text", PublicKey_from_text, METH_O | METH_CLASS,
     PyDoc_STR("from_text(text)\n--\n\n"
               "The public key of a key text: exactly 64 hexadecimal digits of either\n"
               "case, as str or bytes, with nothing before or after them.\n\n"
               "Raises BadTextError for a text that is not hexadecimal, and BadKeyError\n"
               "for hexadecimal of another length.")},
    {"to_text", key_to_text, METH_NOARGS,
     PyDoc_STR("to_text()\n--\n\nThe key text: 64 lower-case hexadecimal digits.")},
    {"__bytes__", key_bytes, METH_NOARGS, PyDoc_STR("The key's 32 bytes.")},
    {NULL, NULL, 0, NULL},
};

static PyTypeObject PublicKeyType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "quorvaline.PublicKey",
    .tp_basicsize = sizeof(KeyObject),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = PublicKey_doc,
    .tp_new = key_new,
    .tp_repr = PublicKey_repr,
    .tp_str = PublicKey_str,
    .tp_hash = PublicKey_hash,
    .tp_richcompare = key_richcompare,
    .tp_methods = PublicKey_methods,
};

/* ---- PrivateKey ---- */

typedef struct {
  KeyObject key;
  PyObject* public_key; /* the PublicKey, made when first asked for */
} PrivateKeyObject;

static void PrivateKey_dealloc(PyObject* self) {
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  sodium_memzero(key->key.bytes, sizeof key->key.bytes);
  Py_XDECREF(key->public_key);
  Py_TYPE(self)->tp_free(self);
}

static PyObject* PrivateKey_generate(PyObject* type, PyObject* unused) {
  (void)type;
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)key_new_empty(&PrivateKeyType);
  KeyObject* public_key = key_new_empty(&PublicKeyType);
  int status = QV_OK;
  if (key != NULL && public_key != NULL) {
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_keygen(key->key.bytes, public_key->bytes);
    PyEval_RestoreThread(thread);
  }
  if (key == NULL || public_key == NULL || status != QV_OK) {
    Py_XDECREF(key);
    Py_XDECREF(public_key);
    return status == QV_OK ? NULL : raise_status(status);
  }
  key->public_key = (PyObject*)public_key;
  return (PyObject*)key;
}

static PyObject* PrivateKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  Text text;
  if (text_get(argument, &text) < 0) return NULL;
  KeyObject* key = key_new_empty(&PrivateKeyType);
  int status =
      key == NULL ? QV_OK : qv_private_key_from_text(key->bytes, text.data, (size_t)text.size);
  text_release(&text);
  return key_or_raise(key, status);
}

static PyObject* PrivateKey_public_key(PyObject* self, void* unused) {
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  if (key->public_key == NULL) {
    KeyObject* public_key = key_new_empty(&PublicKeyType);
    int status = public_key == NULL ? QV_OK : qv_public_key(public_key->bytes, key->key.bytes);
    key->public_key = key_or_raise(public_key, status);
    if (key->public_key == NULL) return NULL;
  }
  return Py_NewRef(key->public_key);
}

/* Shows the public key alone: a private key's text is given only by to_text. */
static PyObject* PrivateKey_repr(PyObject* self) {
  PyObject* public_key = PrivateKey_public_key(self, NULL);
  if (public_key == NULL) return NULL;
  PyObject* text = key_to_text(public_key, NULL);
  Py_DECREF(public_key);
  if (text == NULL) return NULL;
  PyObject* repr = PyUnicode_FromFormat("<quorvaline.PrivateKey of public key %U>", text);
  Py_DECREF(text);
  return repr;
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
             "they cannot be pickled.\n\n"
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
               "Raises BadTextError for any other text and BadKeyError for a key text\n"
               "of the wrong number of digits. A str given here is Python's, which\n"
               "keeps it until it is freed, unwiped.")},
    {"to_text", key_to_text, METH_NOARGS,
     PyDoc_STR("to_text()\n--\n\n"
               "The private key text: 64 lower-case hexadecimal digits, in a new str\n"
               "that Python does not wipe.")},
    {"__bytes__", key_bytes, METH_NOARGS,
     PyDoc_STR("The key's 32 bytes, in a new bytes object that Python does not wipe.")},
    {NULL, NULL, 0, NULL},
};

static PyGetSetDef PrivateKey_getset[] = {
    {"public_key", PrivateKey_public_key, NULL, PyDoc_STR("The matching PublicKey, derived once."),
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyTypeObject PrivateKeyType = {
    PyVarObject_HEAD_INIT(NULL, 0).tp_name = "quorvaline.PrivateKey",
    .tp_basicsize = sizeof(PrivateKeyObject),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = PrivateKey_doc,
    .tp_new = key_new,
    .tp_dealloc = PrivateKey_dealloc,
    .tp_repr = PrivateKey_repr,
    .tp_hash = PyObject_HashNotImplemented,
    .tp_richcompare = key_richcompare,
    .tp_methods = PrivateKey_methods,
    .tp_getset = PrivateKey_getset,
};

/* ---- sealing and opening ---- */

static PyObject* encrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  static char* names[] = {"sender_private_key", "recipient_public_key", "message", NULL};
  PrivateKeyObject* sender;
  KeyObject* recipient;
  Py_buffer message;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!O!y*:encrypt", names, &PrivateKeyType, &sender,
                                   &PublicKeyType, &recipient, &message)) {
    return NULL;
  }
  PyObject* sealed = NULL;
  if (message.len > PY_SSIZE_T_MAX - QV_SEAL_OVERHEAD) {
    PyErr_NoMemory();
  } else {
    sealed = PyBytes_FromStringAndSize(NULL, message.len + QV_SEAL_OVERHEAD);
  }
  int status = QV_OK;
  if (sealed != NULL) {
    size_t length;
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_seal((uint8_t*)PyBytes_AS_STRING(sealed), (size_t)PyBytes_GET_SIZE(sealed), &length,
                     sender->key.bytes, recipient->bytes, message.buf, (size_t)message.len);
    PyEval_RestoreThread(thread);
  }
  PyBuffer_Release(&message);
  if (status != QV_OK) {
    Py_DECREF(sealed);
    return raise_status(status);
  }
  return sealed;
}

static PyObject* decrypt(PyObject* module, PyObject* args, PyObject* kwargs) {
  (void)module;
  static char* names[] = {"recipient_private_key", "sender_public_key", "sealed", NULL};
  PrivateKeyObject* recipient;
  KeyObject* sender;
  Py_buffer sealed;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!O!y*:decrypt", names, &PrivateKeyType,
                                   &recipient, &PublicKeyType, &sender, &sealed)) {
    return NULL;
  }
  Py_ssize_t size = sealed.len > QV_SEAL_OVERHEAD ? sealed.len - QV_SEAL_OVERHEAD : 0;
  PyObject* plaintext = PyBytes_FromStringAndSize(NULL, size);
  int status = QV_OK;
  if (plaintext != NULL) {
    /* The empty bytes object is shared: nothing may be written to it. */
    uint8_t* out = size == 0 ? NULL : (uint8_t*)PyBytes_AS_STRING(plaintext);
    size_t length;
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_open(out, (size_t)size, &length, recipient->key.bytes, sender->bytes, sealed.buf,
                     (size_t)sealed.len);
    PyEval_RestoreThread(thread);
  }
  PyBuffer_Release(&sealed);
  if (status != QV_OK) {
    Py_DECREF(plaintext); /* qv_open zeroed what it had written */
    return raise_status(status);
  }
  return plaintext;
}

static PyObject* to_text(PyObject* module, PyObject* argument) {
  (void)module;
  Py_buffer sealed;
  if (PyObject_GetBuffer(argument, &sealed, PyBUF_SIMPLE) < 0) return NULL;
  PyObject* text = hex_text(sealed.buf, sealed.len);
  PyBuffer_Release(&sealed);
  return text;
}

static PyObject* from_text(PyObject* module, PyObject* argument) {
  (void)module;
  Text text;
  if (text_get(argument, &text) < 0) return NULL;
  PyObject* sealed = PyBytes_FromStringAndSize(NULL, text.size / 2);
  int status = QV_OK;
  size_t length = 0;
  if (sealed != NULL) {
    uint8_t* out = text.size / 2 == 0 ? NULL : (uint8_t*)PyBytes_AS_STRING(sealed);
    status =
        qv_sealed_from_text(out, (size_t)(text.size / 2), &length, text.data, (size_t)text.size);
  }
  text_release(&text);
  if (sealed == NULL) return NULL;
  if (status != QV_OK) {
    Py_DECREF(sealed);
    return raise_status(status);
  }
  if ((Py_ssize_t)length != PyBytes_GET_SIZE(sealed) && _PyBytes_Resize(&sealed, length) < 0) {
    return NULL;
  }
  return sealed;
}

static PyMethodDef module_methods[] = {
    {"encrypt", (PyCFunction)(void (*)(void))encrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("encrypt(sender_private_key, recipient_public_key, message)\n--\n\n"
               "Seals message (any bytes-like object, possibly empty) from the holder\n"
               "of sender_private_key to the holder of recipient_public_key, and\n"
               "gives the sealed message: len(message) + SEAL_OVERHEAD new bytes, a\n"
               "fresh one-time key and nonce each time. Runs without the GIL.\n\n"
               "Raises BadKeyError when the recipient's key is of small order.")},
    {"decrypt", (PyCFunction)(void (*)(void))decrypt, METH_VARARGS | METH_KEYWORDS,
     PyDoc_STR("decrypt(recipient_private_key, sender_public_key, sealed)\n--\n\n"
               "Opens a sealed message (any bytes-like object) and gives its plaintext\n"
               "as new bytes, only if it is unaltered, sealed to the holder of\n"
               "recipient_private_key by the holder of the private key of\n"
               "sender_public_key. Runs without the GIL.\n\n"
               "Raises AuthenticationError for wrong keys or an altered or truncated\n"
               "message, and BadKeyError when the sender's key or the message's\n"
               "one-time key is of small order. The plaintext is a Python object,\n"
               "freed but not wiped by Python; a failure leaves none.")},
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
               "Raises BadTextError for any other text.")},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "quorvaline._quorvaline",
    .m_doc = "The quorvaline engine, linked in: see the package quorvaline.",
    .m_size = -1,
    .m_methods = module_methods,
};

/* Adds a new exception class quorvaline.NAME to the module. */
static PyObject* add_error(PyObject* module, const char* name, const char* doc, PyObject* bases) {
  char qualified[64];
  snprintf(qualified, sizeof qualified, "quorvaline.%s", name);
  PyObject* kind = PyErr_NewExceptionWithDoc(qualified, doc, bases, NULL);
  if (kind != NULL && PyModule_AddObjectRef(module, name, kind) < 0) Py_CLEAR(kind);
  return kind;
}

PyMODINIT_FUNC PyInit__quorvaline(void) {
  if (sodium_init() < 0) {
    PyErr_SetString(PyExc_ImportError, qv_status_text(QV_ERR_LIBRARY_UNAVAILABLE));
    return NULL;
  }
  if (PyType_Ready(&PublicKeyType) < 0 || PyType_Ready(&PrivateKeyType) < 0) return NULL;
  PyObject* module = PyModule_Create(&module_definition);
  if (module == NULL) return NULL;
  PyObject* value_errors = NULL;
  int failed =
      (Error = add_error(module, "Error",
                         "A failure of quorvaline: .status is the C interface's status, and the\n"
                         "message its sentence.",
                         NULL)) == NULL ||
      (AuthenticationError =
           add_error(module, "AuthenticationError",
                     "A sealed message that does not open: wrong keys, an altered message,\n"
                     "or one shorter than its header.",
                     Error)) == NULL ||
      (value_errors = PyTuple_Pack(2, Error, PyExc_ValueError)) == NULL ||
      (BadKeyError = add_error(module, "BadKeyError",
                               "A key of the wrong size, or a public key of small order.",
                               value_errors)) == NULL ||
      (BadTextError = add_error(module, "BadTextError",
                                "A text that is not a key text or a sealed message's text.",
                                value_errors)) == NULL ||
      PyModule_AddObjectRef(module, "PublicKey", (PyObject*)&PublicKeyType) < 0 ||
      PyModule_AddObjectRef(module, "PrivateKey", (PyObject*)&PrivateKeyType) < 0 ||
      PyModule_AddIntConstant(module, "KEY_BYTES", QV_KEY_BYTES) < 0 ||
      PyModule_AddIntConstant(module, "SEAL_OVERHEAD", QV_SEAL_OVERHEAD) < 0 ||
      PyModule_AddStringConstant(module, "__version__", qv_version()) < 0;
  Py_XDECREF(value_errors);
  if (failed) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
