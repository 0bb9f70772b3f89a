/* The type PrivateKey: a private key drawn or read from its text, wiped
 * when it is destroyed, its public key, and what it refuses of a secret
 * (hashing, pickling, showing its text but by to_text). */
#include <Python.h>
#include <sodium.h>

#include "module.h"

/* Runs when the last reference to a key goes, including a half-made one that generate drops on
   failure. The order matters: the type is read and the bytes are wiped while the object's memory
   is still its own, and nothing may touch self after PyObject_Free. */
static void PrivateKey_dealloc(PyObject* self) {
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  PyTypeObject* type = Py_TYPE(self);
  /* A plain memset just before a free may be dropped by the compiler as a dead store;
     sodium_memzero is made not to be. */
  sodium_memzero(key->key.bytes, sizeof key->key.bytes);
  /* Still NULL when nobody asked for the public key, hence the X form. */
  Py_XDECREF(key->public_key);
  PyObject_Free(self); /* the heap type's tp_free: it is not collected */
  /* An instance of a heap type holds a reference to its type. Without this release each destroyed
     key would leave the type's count one too high. */
  Py_DECREF(type);
}

/* Makes both objects first and has qv_keygen write straight into them, so the secret bytes pass
   through no temporary buffer here that would need a wipe of its own. */
static PyObject* PrivateKey_generate(PyObject* type, PyObject* unused) {
  (void)type;
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)key_new_empty(PrivateKeyType);
  KeyObject* public_key = key_new_empty(PublicKeyType);
  int status = QV_OK;
  if (key != NULL && public_key != NULL) {
    /* The GIL can be let go because no other thread has seen either object yet. No Python call may
       stand between the save and the restore. */
    PyThreadState* thread = PyEval_SaveThread();
    status = qv_keygen(key->key.bytes, public_key->bytes);
    PyEval_RestoreThread(thread);
  }
  /* Allocation and key drawing failures meet here. key->public_key does not point at the new
     public key yet, so each object is released just once, and releasing the private one wipes it. */
  if (key == NULL || public_key == NULL || status != QV_OK) {
    Py_XDECREF(key);
    Py_XDECREF(public_key);
    /* QV_OK here means that a key object could not be made, so there is no status to report and
       NULL alone is returned. */
    return status == QV_OK ? NULL : raise_status(status, NULL);
  }
  /* Hands over the only reference to the public key, so the getter finds it ready and never
     derives it for a generated key. */
  key->public_key = (PyObject*)public_key;
  return (PyObject*)key;
}

/* The class passed in is ignored: the type has no Py_TPFLAGS_BASETYPE, so it has no subclasses to
   build. */
static PyObject* PrivateKey_from_text(PyObject* type, PyObject* argument) {
  (void)type;
  return key_from_text(PrivateKeyType, argument);
}

/* Derives the public key on first use and keeps it, so later calls return the same object.
   PrivateKey_repr calls it directly as well as Python through the getset table. */
static PyObject* PrivateKey_public_key(PyObject* self, void* unused) {
  (void)unused;
  PrivateKeyObject* key = (PrivateKeyObject*)self;
  if (key->public_key == NULL) {
    KeyObject* public_key = key_new_empty(PublicKeyType);
    /* With no object there is nothing to derive into, so the status stays QV_OK and key_or_raise
       gets the NULL. */
    int status = public_key == NULL ? QV_OK : qv_public_key(public_key->bytes, key->key.bytes);
    key->public_key = key_or_raise(public_key, status);
    /* A failure leaves the field NULL, so the next access tries again. */
    if (key->public_key == NULL) return NULL;
  }
  /* The key keeps its own reference and the caller gets a new one, which PrivateKey_repr gives
     back after use. */
  Py_INCREF(key->public_key);
  return key->public_key;
}

/* The final 1 marks the digits as secret: hex_text then wipes its working buffer before freeing
   it. The str it returns is beyond that wipe. */
static PyObject* PrivateKey_to_text(PyObject* self, PyObject* unused) {
  (void)unused;
  return hex_text(((KeyObject*)self)->bytes, QV_KEY_BYTES, 1);
}

/* Shows the public key alone: a private key's text is given only by to_text. */
static PyObject* PrivateKey_repr(PyObject* self) {
  /* May derive the public key, so even a repr can fail and pass on an exception. */
  PyObject* public_key = PrivateKey_public_key(self, NULL);
  if (public_key == NULL) return NULL;
  PyObject* text = PublicKey_to_text(public_key, NULL);
  Py_DECREF(public_key);
  if (text == NULL) return NULL;
  PyObject* repr = PyUnicode_FromFormat("<quorvaline.PrivateKey of public key %U>", text);
  Py_DECREF(text);
  return repr;
}

/* Comparison without a hash would already make the type unhashable; this slot replaces Python's
   general message with the advice to use key.public_key. Returning -1 is how a hash slot reports
   an exception. */
static Py_hash_t PrivateKey_hash(PyObject* self) {
  (void)self;
  PyErr_SetString(PyExc_TypeError,
                  "a PrivateKey is not hashable: its hash would be made from its secret bytes and "
                  "kept by Python unwiped; use key.public_key as a dictionary key");
  return -1;
}

/* The default __reduce_ex__ defers to an overridden __reduce__, so this one refusal stops pickle,
   copy.copy and copy.deepcopy alike. */
static PyObject* PrivateKey_reduce(PyObject* self, PyObject* unused) {
  (void)self;
  (void)unused;
  PyErr_SetString(PyExc_TypeError,
                  "a PrivateKey cannot be pickled or copied: a pickle would hold its secret bytes "
                  "unprotected; share the object itself, or keep key.to_text() in a file only you "
                  "can read and read it back with PrivateKey.from_text");
  return NULL;
}

/* Python takes the first line, ended by the "--" line, as the signature shown by help and inspect,
   and leaves it out of __doc__. The method texts below follow the same form. */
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

/* The flags must match each function's use of its arguments: METH_NOARGS passes NULL as the second
   one, METH_O the single argument itself, and METH_CLASS the type in place of an instance. */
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

/* The setter is NULL, so assigning to key.public_key raises AttributeError and the kept public key
   cannot be swapped for one that does not match. */
static PyGetSetDef PrivateKey_getset[] = {
    {"public_key", PrivateKey_public_key, NULL, PyDoc_STR("The matching PublicKey, derived once."),
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

/* There is no Py_tp_str slot, so str(key) falls back to the repr and shows no secret. Adding one
   would have to keep to that. */
SLOTS_BEGIN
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
SLOTS_END

PyType_Spec PrivateKey_spec = {
    .name = "quorvaline.PrivateKey",
    .basicsize = sizeof(PrivateKeyObject),
    .flags = Py_TPFLAGS_DEFAULT,
    .slots = PrivateKey_slots,
};
