import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { I18nextProvider } from "react-i18next";
import { initI18n } from "../i18n";
import type { i18n } from "i18next";
import { Modal } from "./Modal";

let translator: i18n;
afterEach(cleanup);
beforeAll(async () => {
  translator = await initI18n("fr");
});

function show(dismissible: boolean) {
  const onClose = vi.fn();
  render(
    <I18nextProvider i18n={translator}>
      <Modal title="Titre" onClose={onClose} dismissible={dismissible} showCloseButton>
        <p>Contenu</p>
      </Modal>
    </I18nextProvider>,
  );
  return onClose;
}

describe("Modal", () => {
  it.each([
    [true, 1],
    [false, 0],
  ])("dismissible=%s: Escape closes it %i time(s)", (dismissible, calls) => {
    const onClose = show(dismissible);
    fireEvent.keyDown(screen.getByTestId("modal"), { key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it("keeps its own close button even when not dismissible", () => {
    const onClose = show(false);
    fireEvent.click(screen.getByTestId("modal-close"));
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(screen.getByTestId("modal")).toHaveProperty("style.width", "460px");
  });
});
