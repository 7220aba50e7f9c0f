import { useEffect } from "react";

export const IDENTIFY_CLOSE_MS = 4000;

// Which screen is which: a big number on green, then the window closes.
export function IdentifyScreen({ number, label }: { number: string; label: string }) {
  useEffect(() => {
    const timer = setTimeout(() => window.close(), IDENTIFY_CLOSE_MS);
    return () => clearTimeout(timer);
  }, []);
  return (
    <div className="pz-cd-identify" data-testid="screen-identify">
      <div className="pz-cd-identify-number" data-testid="identify-number">
        {number}
      </div>
      {label !== "" && (
        <div className="pz-cd-identify-label" data-testid="identify-label">
          {label}
        </div>
      )}
    </div>
  );
}

// One or two decimal digits in the query; anything else starts the page as usual.
export function identifyRequest(search: string): { number: string; label: string } | null {
  const query = new URLSearchParams(search);
  const number = query.get("identify");
  if (number === null || !/^[0-9]{1,2}$/.test(number)) return null;
  return { number, label: query.get("label") ?? "" };
}
