import { useEffect, useState } from "react";
import QR from "qrcode";

export interface QRCodeProps {
  value: string;
  size?: number;
  "data-testid"?: string;
}

// A text as a QR code: level M, margin 2, black on white.
export function QRCode({ value, size = 192, "data-testid": testId = "qr-code" }: QRCodeProps) {
  const [svg, setSvg] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    QR.toString(value, { type: "svg", errorCorrectionLevel: "M", margin: 2, color: { dark: "#000000", light: "#ffffff" } })
      .then((s) => live && setSvg(s))
      .catch(() => live && setSvg(null));
    return () => {
      live = false;
    };
  }, [value]);
  if (!svg) return <div data-testid={testId} style={{ width: size, height: size }} />;
  return (
    <img
      data-testid={testId}
      width={size}
      height={size}
      alt=""
      src={`data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`}
    />
  );
}
