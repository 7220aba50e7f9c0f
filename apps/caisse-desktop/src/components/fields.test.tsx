import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { Button, NumberField, wholeNumberIn } from "./fields";

afterEach(cleanup);

describe("whole-number field", () => {
  it.each([
    ["9100", 9100],
    [" 42 ", 42],
    ["0", null],
    ["65536", null],
    ["12.5", null],
    ["1e3", null],
    ["abc", null],
    ["", null],
  ])("%j within 1..65535 gives %s", (text, expected) => {
    expect(wholeNumberIn(text, 1, 65535)).toBe(expected);
  });

  it("passes on only values within its bounds, and puts the last good one back when left", () => {
    const onChange = vi.fn();
    render(<NumberField label="Port" value={9100} min={1} max={65535} onChange={onChange} data-testid="port" />);
    const input = screen.getByTestId("port") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "70000" } });
    expect(onChange).not.toHaveBeenCalled();
    expect(input.getAttribute("aria-invalid")).toBe("true");
    fireEvent.blur(input);
    expect(input.value).toBe("9100");
    fireEvent.change(input, { target: { value: "515" } });
    expect(onChange).toHaveBeenLastCalledWith(515);
    fireEvent.change(input, { target: { value: "" } });
    expect(onChange).toHaveBeenLastCalledWith(null);
  });

  it("when required, keeps an emptied field from the caller and puts the value back when left", () => {
    const onChange = vi.fn();
    render(<NumberField label="Table" value={19} min={0} max={255} required onChange={onChange} data-testid="table" />);
    const input = screen.getByTestId("table") as HTMLInputElement;
    fireEvent.change(input, { target: { value: "" } });
    expect(onChange).not.toHaveBeenCalled();
    expect(input.getAttribute("aria-invalid")).toBe("true");
    fireEvent.blur(input);
    expect(input.value).toBe("19");
    fireEvent.change(input, { target: { value: "0" } });
    expect(onChange).toHaveBeenLastCalledWith(0);
  });
});

describe("soft-disabled button", () => {
  it("is marked disabled for assistive technology, stays focusable and still reports presses", () => {
    const onClick = vi.fn();
    render(
      <Button softDisabled onClick={onClick} data-testid="install">
        Installer
      </Button>,
    );
    const button = screen.getByTestId("install");
    expect(button.getAttribute("aria-disabled")).toBe("true");
    expect(button.hasAttribute("disabled")).toBe(false);
    button.focus();
    expect(document.activeElement).toBe(button);
    fireEvent.click(button);
    expect(onClick).toHaveBeenCalledOnce();
  });
});
