// Room beside the receipt footer for the preview of the shop's receipt; the
// printer settings replace this file.
export function ReceiptPreviewSlot() {
  return <div className="pz-receipt-preview-slot" data-testid="receipt-preview-slot" />;
}
