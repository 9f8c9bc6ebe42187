"""lumbra.plot draws a Result through lumbra-cli's own figure builder and chart module: the file
equals lumbra-cli --plot's for the same run byte for byte, carries the run's layers in its legend,
and a bad request fails with an error that says what is wrong before anything is written."""

import os
import re
import shutil
import subprocess
import sys
import textwrap

import pytest

import lumbra

CLI = os.environ["LUMBRA_CLI"]


def cli_plot(folder, name, *args):
    path = folder / name
    subprocess.run([CLI, *args, "--plot", str(path)], check=True, capture_output=True,
                   env={**os.environ, "LC_ALL": "C.UTF-8", "QT_QPA_PLATFORM": "offscreen"})
    return path.read_bytes()


def texts(svg):
    """The texts an SVG shows, in order."""
    return [t.strip() for t in re.findall(r">([^<]+)</text>", svg.decode())]


# (lumbra-cli's arguments, solve's, plot's): the same run and figure each way.
SAME_AS_CLI = [
    (["--sigma", "2", "--space-steps", "10", "--time-steps", "10"], dict(sigma=2, space_steps=10, time_steps=10), {}),
    # The layers keep= chose are the ones --times chooses.
    (["--sigma", "2", "--space-steps", "10", "--time-steps", "20", "--times", "1,1.5,2"],
     dict(sigma=2, space_steps=10, time_steps=20, keep=[1, 1.5, 2]), {}),
    # Thinned: more nodes than the picture has columns.
    (["--sigma", "0.5", "--space-steps", "3000", "--time-steps", "8", "--solver", "newton"],
     dict(sigma=0.5, space_steps=3000, time_steps=8, solver="newton"), {}),
    # The run's separator in the title, the legend's times and the axes.
    (["--sigma", "2,5", "--decimal-separator", ",", "--space-steps", "12", "--time-steps", "6",
      "--conductivity", "mean-power"],
     dict(sigma="2,5", decimal_separator=",", space_steps=12, time_steps=6, conductivity="mean-power"), {}),
    (["--sigma", "2", "--space-steps", "10", "--time-steps", "30", "--format", "errors"],
     dict(sigma=2, space_steps=10, time_steps=30), dict(kind="errors")),
    (["--sigma", "2", "--space-steps", "20", "--time-steps", "10", "--size", "400x300", "--scale", "2"],
     dict(sigma=2, space_steps=20, time_steps=10), dict(width=400, height=300, scale=2)),
]


@pytest.mark.parametrize("suffix", [".svg", ".png"])
@pytest.mark.parametrize("cli_args,solve_args,plot_args", SAME_AS_CLI)
def test_plot_writes_the_file_lumbra_cli_writes(tmp_path, cli_args, solve_args, plot_args, suffix):
    expected = cli_plot(tmp_path, "cli" + suffix, *cli_args)
    path = tmp_path / ("python" + suffix)
    lumbra.plot(lumbra.solve(**solve_args), path, **plot_args)
    assert path.read_bytes() == expected


def test_plot_shows_the_kept_layers_and_the_run(tmp_path):
    path = tmp_path / "u.svg"
    lumbra.plot(lumbra.solve(2, space_steps=10, time_steps=20, keep=[1.5, 2, 1], solver="newton"), str(path))
    shown = texts(path.read_bytes())
    assert "sigma = 2, sum-power conductivity, newton solver, N x M = 10 x 20, eps = 0.01" in shown
    assert [t for t in shown if t.startswith("t = ")] == ["t = 1", "t = 1.5", "t = 2"]
    assert "reference" in shown
    # Every layer kept: the five layers --plot shows without --times.
    lumbra.plot(lumbra.solve(2, space_steps=10, time_steps=20), str(path))
    assert [t for t in texts(path.read_bytes()) if t.startswith("t = ")] == \
        ["t = 1", "t = 1.25", "t = 1.5", "t = 1.75", "t = 2"]
    lumbra.plot(lumbra.solve(2, space_steps=10, time_steps=20), str(path), kind="errors")
    assert {"max error", "L1 error", "L2 error", "error against the reference"} <= set(texts(path.read_bytes()))


BAD = [
    (dict(path="u.txt"), ValueError, "path must end in .png, .svg or .pdf, not 'u.txt'"),
    (dict(path="u"), ValueError, "path must end in .png, .svg or .pdf, not 'u'"),
    (dict(path="figures.svg/u"), ValueError, "path must end in .png, .svg or .pdf"),
    (dict(path="u.svg", kind="iterations"), ValueError, "kind must be 'solution' or 'errors', not 'iterations'"),
    (dict(path=3), TypeError, "path must be a text or a path, not int"),
    (dict(path="u.svg", kind=1), TypeError, "kind must be a text, not int"),
    (dict(path="u.png", width=0), ValueError, "width must be at least 1 and at most 8192, not 0"),
    (dict(path="u.png", scale=100), ValueError, "scale must make each side of the picture from 1 to 8192 pixels"),
    (dict(path="u.png", scale=float("nan")), ValueError, "scale must make each side"),
]


@pytest.mark.parametrize("args,error,message", BAD)
def test_a_bad_request_fails_clearly_and_writes_nothing(tmp_path, monkeypatch, args, error, message):
    monkeypatch.chdir(tmp_path)
    with pytest.raises(error) as raised:
        lumbra.plot(lumbra.solve(2, space_steps=4, time_steps=4), **args)
    assert message in str(raised.value)
    assert list(tmp_path.iterdir()) == []


def test_an_unwritable_path_is_an_oserror_that_names_it(tmp_path):
    r = lumbra.solve(2, space_steps=4, time_steps=4)
    with pytest.raises(OSError, match=re.escape(str(tmp_path / "missing" / "u.png"))):
        lumbra.plot(r, tmp_path / "missing" / "u.png")
    with pytest.raises(TypeError, match="result must be a lumbra.Result, not dict"):
        lumbra.plot({"u": []}, tmp_path / "u.png")


def test_without_the_chart_module_plot_says_so_and_solve_still_runs(tmp_path):
    # The package alone, away from the build tree's chart module, as a build without the GUI has it.
    package = tmp_path / "lumbra"
    shutil.copytree(os.path.dirname(lumbra.__file__), package)
    program = textwrap.dedent(f"""
        import lumbra
        r = lumbra.solve(2, space_steps=4, time_steps=4)
        try:
            lumbra.plot(r, {str(tmp_path / "u.png")!r})
        except RuntimeError as e:
            print(e)
    """)
    out = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, check=True,
                         env={**os.environ, "PYTHONPATH": str(tmp_path)}).stdout
    assert "plot() needs the chart module" in out
    assert "lumbra-cli-chart.so" in out
    assert not (tmp_path / "u.png").exists()
