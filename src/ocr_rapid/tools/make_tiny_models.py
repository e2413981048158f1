#!/usr/bin/env python3
"""Writes tiny stand-ins of the three OCR models into OUTDIR, for tests.

They follow the real models' interfaces with trivial arithmetic:
  det.onnx   x [n,3,H,W] -> [n,1,H,W]: sigmoid(-20 * channel mean), dark = text
  cls.onnx   x [n,3,48,192] -> [n,2]: always about [0.993, 0.007] (upright)
  rec.onnx   x [n,3,48,W] -> [n,W/8,5]: per 8 columns, class 1 when any pixel is dark, else
             the blank; metadata "character" = "甲\\n乙\\n丙"
and variants that break one rule each:
  det_two_maps.onnx       [n,2,H,W]
  cls_three.onnx          [n,3]
  rec_no_character.onnx   no metadata
  rec_wrong_classes.onnx  four characters for five classes
  rec_character_lf.onnx   "甲\\n乙\\n丙\\n": the list ends in a line feed, so it counts four lines
  cls_upside_down.onnx    always about [0.007, 0.993]
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 13)]


def const(name, array):
    return numpy_helper.from_array(np.asarray(array, dtype=np.float32), name)


def model(nodes, inits, out_shape, metadata=None, in_shape=("n", 3, "h", "w")):
    graph = helper.make_graph(
        nodes, "tiny",
        [helper.make_tensor_value_info("x", TensorProto.FLOAT, list(in_shape))],
        [helper.make_tensor_value_info("y", TensorProto.FLOAT, list(out_shape))],
        inits)
    m = helper.make_model(graph, opset_imports=OPSET, producer_name="calverond-tests")
    m.ir_version = 8
    for k, v in (metadata or {}).items():
        helper.set_model_props(m, {k: v})
    onnx.checker.check_model(m)
    return m


def det(two_maps=False):
    nodes = [
        helper.make_node("ReduceMean", ["x"], ["m"], axes=[1], keepdims=1),
        helper.make_node("Mul", ["m", "k"], ["s"]),
        helper.make_node("Sigmoid", ["s"], ["p" if two_maps else "y"]),
    ]
    if two_maps:
        nodes.append(helper.make_node("Concat", ["p", "p"], ["y"], axis=1))
    return model(nodes, [const("k", [-20.0])], ["n", 2 if two_maps else 1, "h", "w"])


def cls(bias, three=False):
    nodes = [helper.make_node("ReduceMean", ["x"], ["m3"], axes=[2, 3], keepdims=0)]
    inits = [const("zero", [0.0]), const("b", bias + ([0.0] if three else []))]
    if three:
        nodes.append(helper.make_node("Identity", ["m3"], ["m"]))
    else:
        nodes.append(helper.make_node("Slice", ["m3", "starts", "ends", "axes"], ["m"]))
        inits += [numpy_helper.from_array(np.asarray(v, dtype=np.int64), n)
                  for n, v in (("starts", [0]), ("ends", [2]), ("axes", [1]))]
    nodes += [
        helper.make_node("Mul", ["m", "zero"], ["z"]),
        helper.make_node("Add", ["z", "b"], ["l"]),
        helper.make_node("Softmax", ["l"], ["y"], axis=1),
    ]
    return model(nodes, inits, ["n", 3 if three else 2])


def rec(characters, classes=5):
    w = [[0.0, -10.0] + [0.0] * (classes - 2)]
    b = [0.0, -5.0] + [-20.0] * (classes - 2)
    nodes = [
        helper.make_node("ReduceMin", ["x"], ["m"], axes=[1, 2], keepdims=1),
        helper.make_node("AveragePool", ["m"], ["a"], kernel_shape=[1, 8], strides=[1, 8]),
        helper.make_node("Reshape", ["a", "shape"], ["r"]),
        helper.make_node("MatMul", ["r", "w"], ["l0"]),
        helper.make_node("Add", ["l0", "b"], ["l"]),
        helper.make_node("Softmax", ["l"], ["y"], axis=2),
    ]
    inits = [numpy_helper.from_array(np.asarray([0, -1, 1], dtype=np.int64), "shape"), const("w", w), const("b", b)]
    meta = {"character": characters} if characters is not None else None
    return model(nodes, inits, ["n", "t", classes], meta, in_shape=("n", 3, 48, "w"))


def main():
    out = sys.argv[1]
    models = {
        "det.onnx": det(),
        "det_two_maps.onnx": det(two_maps=True),
        "cls.onnx": cls([5.0, 0.0]),
        "cls_upside_down.onnx": cls([0.0, 5.0]),
        "cls_three.onnx": cls([5.0, 0.0], three=True),
        "rec.onnx": rec("甲\n乙\n丙"),
        "rec_no_character.onnx": rec(None),
        "rec_wrong_classes.onnx": rec("甲\n乙\n丙\n丁"),
        "rec_character_lf.onnx": rec("甲\n乙\n丙\n"),
    }
    for name, m in models.items():
        onnx.save(m, f"{out}/{name}")


if __name__ == "__main__":
    main()
